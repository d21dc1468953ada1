#pragma once

// Which inventory a server serves: the sample that comes with the program, or the user's own.

#include "service/src/inventory/InventoryFiles.h"

#include <atomic>
#include <chrono>
#include <mutex>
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

// The inventory a server serves now: the chosen one, and once the user's own (movesTo) holds
// keywords, that one for good.
class CServedInventory {
public:
    explicit CServedInventory(SChosenInventory chosen);

    // The inventory served now. Reads no file.
    const std::string& Path() const;

    // Switches to the user's inventory when it holds keywords, and returns Path(). It looks at
    // a file that came to that path once, and again once a second while it holds no keywords
    // (an import may fill it in place); while one thread looks, the others go on with the sample.
    const std::string& FollowTheUsersInventory();

private:
    SChosenInventory m_chosen;
    std::atomic<bool> m_bMoved{false};
    std::mutex m_lookLock;
    SFileIdentity m_lookedAt; // the file at movesTo when last opened
    std::chrono::steady_clock::time_point m_nextLook;
};

} // namespace tarvelo
