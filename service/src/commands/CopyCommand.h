#pragma once

// `import --db postgresql://... --from sqlite:FILE`: an SQLite inventory copied into an empty
// PostgreSQL one (postgres/PgCopy.h), with the rows copied of each table.

#include <string>

namespace tarvelo {

// from is "sqlite:FILE". 0 when copied, 1 when the copy failed (nothing copied), 2 for a
// mistake in what was asked.
int CopyInventory(const std::string& dbUrl, const std::string& from);

} // namespace tarvelo
