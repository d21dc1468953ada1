#pragma once

// The benchmark of groups and questions over every match of common words (GroupsBench.cpp).

#include <string>
#include <vector>

namespace tarvelo {

// Adds question keywords to a copy of the inventory db in dir and times, on it, walks over
// every match of each common word with CGroups::Add against the same walk without it, and the
// walk over questions against the plain walk.
void GroupsAndQuestions(const std::string& dir, const std::string& db,
                        const std::vector<std::string>& common);

} // namespace tarvelo
