#pragma once

// The inventory in PostgreSQL against the same inventory in SQLite, in the same run: the copy's
// time against the SQLite import's, and lookups p50/p99 of single common words, rare words,
// three-word terms, beginnings and a misspelt word, each as the server answers them (lookup,
// code page, page), with the ratio PostgreSQL / SQLite.

#include <string>
#include <vector>

namespace tarvelo {

// url names an empty database (PgSchema.h) on a server of the benchmark's own.
void PostgresAgainstSqlite(const std::string& db, const std::string& url, double importSeconds,
                           const std::vector<std::vector<std::string>>& termKinds,
                           const std::vector<std::string>& kindNames);

} // namespace tarvelo
