#pragma once

// The benchmark of the sources every import keeps (SourcesBench.cpp).

#include <string>

namespace tarvelo {

// On the inventory db in dir: its file size with the sources against a copy without them
// (their tables dropped, both vacuumed), and taking back an import of 1,000 rows against that
// import. Leaves db as it found it.
void SourcesCosts(const std::string& dir, const std::string& db);

} // namespace tarvelo
