// Which kind of inventory a path names.

#include "service/src/inventory/OpenInventory.h"

#ifdef TARVELO_POSTGRES
#include "service/src/postgres/PgConnection.h"
#include "service/src/postgres/PgInventory.h"
#endif

namespace tarvelo {

bool IsServerInventory([[maybe_unused]] const std::string& path) {
#ifdef TARVELO_POSTGRES
    return IsPostgresUrl(path);
#else
    return false;
#endif
}

std::string ShownInventory(const std::string& path) {
#ifdef TARVELO_POSTGRES
    if (IsPostgresUrl(path))
        return PgShownUrl(path);
#endif
    return path;
}

std::unique_ptr<CInventory> OpenInventory(const std::string& path, CInventory::EMode mode) {
#ifdef TARVELO_POSTGRES
    // Read only whatever the mode: imports into PostgreSQL go their own way.
    if (IsPostgresUrl(path))
        return std::make_unique<CPgInventory>(path);
#endif
    return std::make_unique<CInventory>(path, mode);
}

} // namespace tarvelo
