#pragma once

// Imports into an inventory kept in PostgreSQL (PgSchema.h), by the same readers, rules and
// report as into an SQLite file (Import.h): within one import a keyword gets the highest count
// among its files, and an imported keyword replaces the count the inventory had.
//
// Several importers may write into one inventory at once. Each reads its files and stages their
// rows (COPY into temporary tables of its own session) first, then merges them in one
// transaction under one advisory lock: only the merges wait for each other, and each sees the
// inventory as the one before it left it. A failed import, or one whose connection is lost,
// changes nothing.

#include "service/src/inventory/Import.h"

#include <string>
#include <vector>

namespace tarvelo {

class CProgress;

// The files into the inventory at url (a PostgreSQL URL); the tables are made when the database
// has none. Throws CImportError when a file cannot be imported, CInventoryError when the server
// refuses or cannot be reached.
SImportResult ImportIntoPostgres(const std::string& url, const std::vector<std::string>& files,
                                 const SImportOptions& options, CProgress& progress);

} // namespace tarvelo
