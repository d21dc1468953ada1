#pragma once

// The header row of an export: which columns hold the keyword and the count, and which tool
// wrote the file.

#include "service/src/export/Records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

// The names a keyword column goes by (lower case, single spaces).
inline const char* const kKeywordNames[] = {
    "keyword",     "keywords",     "keyword (by relevance)", "query", "queries", "top queries",
    "search term", "search terms", "search query",           "term",  "phrase",  "keyphrase",
    "key phrase"};

struct SHeader {
    bool found = false;
    std::int64_t line = 0;
    std::size_t keywordColumn = 0, countColumn = 0;
    std::string keywordName, countName;
    std::vector<std::string> otherCounts;
    std::vector<std::string> names;
};

// Finds the keyword and count columns in a record; false when it is no header row.
bool MatchHeader(const SRecord& record, SHeader& header);

// "Google Keyword Planner", "Semrush", ..., "plain CSV".
std::string FormatName(const SHeader& header, char delimiter);

// "tab", "comma", "semicolon".
const char* DelimiterName(char delimiter);

} // namespace tarvelo
