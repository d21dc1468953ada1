#pragma once

// The name an inventory is opened by.
//
// SQLite finds a database's write-ahead log and its index by the name the database was opened
// by (NAME-wal, NAME-shm), not by the file: a log left at a path would be read with whatever
// file is moved there next, and two connections of one process to two files that stood at one
// path in turn would share one index. So every inventory is opened by a name of its own: a
// second name (a hard link) in its folder, made from the file's number, ".tarvelo-<hex>". No
// move of another file over the path changes what that name holds, so a log is only ever read
// with the file it was written for, and every file has an index of its own.
//
// A private name stays while its file is in the folder under another name; TidyPrivateNames
// removes it once the file left (replaced, removed, or moved to another folder), first copying
// any committed change of its log into the file where the file lives on elsewhere.

#include "service/src/inventory/InventoryFiles.h"

#include <string>

namespace tarvelo {

struct SPrivateName {
    std::string name;   // to open the file by
    SFileIdentity file; // the file it names, the one at the path when it was made
};

// The private name of the file at path, made when it is missing. False when the folder cannot
// hold one (a file system without hard links, or one that refuses this user a link), and for
// a symbolic link: the file is then opened by its path. Throws CInventoryError when nothing is
// at path.
bool PrivateNameOf(const std::string& path, SPrivateName& privateName);

// True when the file name (without folder) is one PrivateNameOf makes.
bool IsPrivateName(const std::string& fileName);

// Removes the private names in path's folder whose files have no other name there, with their
// logs: a log whose file lives on elsewhere is copied into it first, and a name in use by
// another connection stays until later.
void TidyPrivateNames(const std::string& path);

} // namespace tarvelo
