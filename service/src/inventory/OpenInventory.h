#pragma once

// The one way the service and the commands open an inventory to read: an SQLite file by its
// path, or (Linux) a PostgreSQL database by its URL (postgres/PgInventory.h).

#include "service/src/inventory/Inventory.h"

#include <memory>
#include <string>

namespace tarvelo {

// True when path names an inventory kept by a database server (a postgresql:// URL) rather
// than a file; always false in a build without PostgreSQL.
bool IsServerInventory(const std::string& path);

// The path as pages and messages show it: a URL without its password.
std::string ShownInventory(const std::string& path);

// Throws CInventoryError as the inventory's constructor does.
std::unique_ptr<CInventory> OpenInventory(const std::string& path, CInventory::EMode mode);

} // namespace tarvelo
