#pragma once

// The benchmark of imports into PostgreSQL against the same imports into an SQLite file, in the
// same run (PgImportBench.cpp).

#include <string>

namespace tarvelo {

// Imports tsv (the generated 1,000,000 rows), then small (100 rows) into the full inventory,
// into a fresh SQLite file and into a fresh database of a private PostgreSQL cluster under dir
// (tools/pg-cluster.sh, stopped at the end). Prints rows per second of each and their ratios.
void PgImportsAgainstSqlite(const std::string& dir, const std::string& tsv,
                            const std::string& small);

} // namespace tarvelo
