// The copy of an SQLite inventory into PostgreSQL, as a command.

#include "service/src/commands/CopyCommand.h"

#include "service/src/inventory/OpenInventory.h"
#include "service/src/text/Text.h"

#include <iostream>

#ifdef TARVELO_POSTGRES
#include "service/src/postgres/PgCopy.h"
#include "service/src/postgres/PgInventory.h"
#endif

namespace tarvelo {

// Both arguments are checked before anything is opened, and a mistake in either gives 2. The copy
// itself is left to CopyIntoPostgres, and an exception it throws becomes status 1.
int CopyInventory(const std::string& dbUrl, const std::string& from) {
    constexpr char kScheme[] = "sqlite:";
    // sizeof counts the closing NUL, so kScheme is 8 bytes for 7 characters: `sqlite:a.db` passes
    // and leaves `a.db`, while a bare `sqlite:` has size 7 and is refused for naming no file.
    if (from.rfind(kScheme, 0) != 0 || from.size() == sizeof kScheme - 1) {
        std::cerr << "tarvelo-suggest: --from takes sqlite:FILE, the SQLite inventory to copy\n";
        return 2;
    }
    if (!IsServerInventory(dbUrl)) {
        std::cerr << "tarvelo-suggest: --from copies into a PostgreSQL inventory: give its URL "
                     "with --db postgresql://...\n";
        return 2;
    }
#ifdef TARVELO_POSTGRES
    const std::string file = from.substr(sizeof kScheme - 1);
    try {
        const SPgCopyReport report = CopyIntoPostgres(file, dbUrl);
        std::cout << "copied " << file << " into " << PgShownUrl(dbUrl) << ":\n";
        for (const auto& [table, rows] : report.tables)
            std::cout << "  " << table << "\t" << GroupDigits(rows) << " rows\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: the copy failed, nothing was copied: " << error.what()
                  << "\n";
        return 1;
    }
#else
    return 2;
#endif
}

} // namespace tarvelo
