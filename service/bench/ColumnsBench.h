#pragma once

// The benchmark of the search page's further columns (ColumnsBench.cpp).

#include <string>

namespace tarvelo {

// Gives a copy of the inventory db in dir sources with further columns for every keyword, and
// times on it the search page of a common word with column ranges and a column sort against
// the same page with neither, and against the page of the inventory without sources.
void SearchColumnsBench(const std::string& dir, const std::string& db, const std::string& word);

} // namespace tarvelo
