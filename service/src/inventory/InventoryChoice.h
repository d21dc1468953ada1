#pragma once

// Which inventory a server serves: the sample that comes with the program, or the user's own.

#include <string>

namespace tarvelo {

// True when path names the sample inventory that comes with the program
// (platform::SampleInventory): it is read as a file that never changes, and never written.
bool IsProgramSample(const std::string& path);

// True when an inventory that opens is at path and holds at least one keyword.
bool HoldsKeywords(const std::string& path);

// The inventory a server serves. On Windows without --db: the user's own (dbPath) when it
// holds keywords, else the sample that comes with the program, which the server leaves for the
// user's own once an import fills that (movesTo). With --db, and on Linux: the file named.
struct SChosenInventory {
    std::string path;
    std::string movesTo; // empty: path is served for good
};
SChosenInventory ChooseInventory(const std::string& dbPath, bool given);

} // namespace tarvelo
