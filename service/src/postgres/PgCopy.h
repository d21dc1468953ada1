#pragma once

// Copying an SQLite inventory (format 4) into an empty PostgreSQL one (PgSchema.h): keywords with
// their ids, their index words and beginnings, spelling words, the relatedness tables, the
// import log, and the languages and signature of its words. One transaction: all or nothing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo {

struct SPgCopyReport {
    // Rows copied, table by table, in the order copied.
    std::vector<std::pair<std::string, std::int64_t>> tables;
};

// Throws CInventoryError: an SQLite inventory of an older format (an import into it converts
// it), a PostgreSQL inventory that holds anything already, or what either database says.
SPgCopyReport CopyIntoPostgres(const std::string& sqlitePath, const std::string& url);

} // namespace tarvelo
