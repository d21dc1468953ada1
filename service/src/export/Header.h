#pragma once

// The header row of an export: which columns hold the keyword and the count, what the others
// hold (HeaderNames.h), and which tool wrote the file.

#include "service/src/export/HeaderNames.h"
#include "service/src/export/Records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

struct SHeader {
    bool found = false;
    std::int64_t line = 0;
    std::size_t keywordColumn = 0, countColumn = 0;
    std::string keywordName, countName;
    std::vector<std::string> otherCounts;
    std::vector<std::string> names;  // each column's HeaderName
    std::vector<SColumnName> kinds;  // what each column holds
    std::vector<std::string> months; // a month column's month ("2026-01"), else ""
    // The currency a column's name gives ("Top of page bid (low range) (USD)"), else "".
    std::vector<std::string> currencies;
    std::vector<std::string> written; // each column's name as the file writes it, trimmed
};

// Finds the keyword and count columns in a record; false when it is no header row.
bool MatchHeader(const SRecord& record, SHeader& header);

// The columns of a record read as a header row whose keyword and count columns are given (the
// user's --keyword-column and --count-column): what the other columns hold.
void DescribeColumns(const SRecord& record, SHeader& header);

// "Google Keyword Planner", "Semrush", ..., "plain CSV".
std::string FormatName(const SHeader& header, char delimiter);

// "plain TSV", "plain CSV", "plain CSV (semicolons)".
std::string PlainFormatName(char delimiter);

// "tab", "comma", "semicolon".
const char* DelimiterName(char delimiter);

} // namespace tarvelo
