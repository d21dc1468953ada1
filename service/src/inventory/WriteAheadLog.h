#pragma once

// The write-ahead log beside an inventory, read without SQLite, and the identity that tells
// whose log it is.
//
// SQLite's log (NAME-wal) names no database. Inventories are opened by a private name
// (PrivateName.h), so their logs follow their files; but a log left at the path itself, by an
// earlier version of this program or where the folder holds no private names, would be read
// with whatever file stands there. For those, each inventory carries a random identity in its
// schema (a view, inventory_file), and every import rewrites the first page, where the view
// sits at the usual page sizes: a log's last committed first page then names the file it was
// written for.

#include <string>

namespace tarvelo {

// A new random identity: the text of the view inventory_file. A reproducible build
// (Reproducible.h) seeds it from its time: such files are copies of one another.
std::string NewFileMarker();

// What the log at PATH-wal is to the file at PATH.
enum class ELogAtPath {
    None,    // no log, an empty one, or one without a committed change
    Same,    // its last committed first page names this file's identity
    Other,   // it names another file's identity
    Unknown, // committed changes, but nothing tells whose (no identity on one side)
};
ELogAtPath LogAtPath(const std::string& path);

// Copies a log's committed changes into the file opened by name, through a connection of its
// own, and truncates it; SQLite removes the log and its index when that was the last
// connection. The log must be that file's own.
void EmptyLogThrough(const std::string& name);

} // namespace tarvelo
