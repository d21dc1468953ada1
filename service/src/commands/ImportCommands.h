#pragma once

// The commands over an inventory's imports (inventory/Imports.h): listing them, taking one
// back, starting over.

#include <cstdint>
#include <string>

namespace tarvelo {

// A table of every import, newest first.
int PrintImports(const std::string& dbPath);
// Takes the import back; prints what changed.
int Forget(const std::string& dbPath, std::int64_t importId);
// Empties the inventory after asking on a terminal (unless yes); without a terminal and
// without yes it refuses, with status 2.
int StartOverCommand(const std::string& dbPath, bool yes);

} // namespace tarvelo
