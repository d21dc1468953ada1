#pragma once

// Moving a newly built inventory into place (the platform's part: platform/Platform.h).

#include <string>

namespace tarvelo {

// Where a first import builds the inventory: beside it, named for this process.
std::string BuildingPath(const std::string& dbPath);

// The database file's journal, write-ahead log and shared memory file, where present.
void RemoveSideFiles(const std::string& path);
// The database file and its side files.
void RemoveDatabaseFiles(const std::string& path);

// Moves the built inventory to its path: over an empty file, but never over an inventory
// another import made meanwhile; side files left at the path go first. Throws CImportError
// when it cannot.
void MoveIntoPlace(const std::string& built, const std::string& dbPath);

} // namespace tarvelo
