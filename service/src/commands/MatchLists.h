#pragma once

// The query command's lists over every match of a term: its groups (Groups.h) and its
// questions (Questions.h), one a line, tab-separated, on standard output.

#include <string>

namespace tarvelo {

// Each group: word, keywords, summed count; most keywords first.
int PrintGroups(const std::string& dbPath, const std::string& termUtf8);
// Each question: keyword, count; best first.
int PrintQuestions(const std::string& dbPath, const std::string& termUtf8);

} // namespace tarvelo
