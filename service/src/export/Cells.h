#pragma once

// The cells of a keyword export: what every part of its reading trims and compares.

#include "service/src/text/Text.h"

#include <cstddef>
#include <string>

namespace tarvelo {

bool StartsWithAt(const std::string& s, std::size_t at, const char* what);

// Trims ASCII white space, no-break spaces (U+00A0, U+202F) and a stray BOM.
std::string TrimCell(const std::string& s);

// A cell for a file made for spreadsheets: one that begins with "=", "+", "-", "@", a tab or a
// carriage return, after any number of "'", gets a leading "'", so that no spreadsheet takes it
// for a formula ("=hyperlink(...)", "@cmd(1)"). The "'"s count so that a cell that really begins
// with "'" followed by one of those comes back as it was: FromSpreadsheetSafe() takes one "'"
// off exactly where SpreadsheetSafe() would have put one on, and leaves every other cell alone.
std::string SpreadsheetSafe(const std::string& cell);
std::string FromSpreadsheetSafe(const std::string& cell);

} // namespace tarvelo
