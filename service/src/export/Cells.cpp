/*
 * Strips blanks from both ends of a cell's text, and adds or removes the single quote that keeps a
 * spreadsheet from reading a cell as a formula.
 */
#include "service/src/export/Cells.h"

#include <cctype>

namespace tarvelo {

bool StartsWithAt(const std::string& s, std::size_t at, const char* what) {
    const std::size_t n = std::char_traits<char>::length(what);
    // The length test comes first because compare throws when at lies past the end.
    return at + n <= s.size() && s.compare(at, n, what) == 0;
}

std::string TrimCell(const std::string& s) {
    std::size_t first = 0, last = s.size();
    // Looping lets ASCII and multi-byte UTF-8 blanks alternate in any order.
    for (;;) {
        if (first < last && std::isspace(static_cast<unsigned char>(s[first])))
            ++first;
        else if (StartsWithAt(s, first, "\xC2\xA0") && first + 2 <= last)
            first += 2;
        else if ((StartsWithAt(s, first, "\xE2\x80\xAF") ||
                  StartsWithAt(s, first, "\xEF\xBB\xBF")) &&
                 first + 3 <= last)
            first += 3;
        else
            break;
    }
    // Stops at first, so an all-blank cell yields an empty string.
    for (;;) {
        if (last > first && std::isspace(static_cast<unsigned char>(s[last - 1])))
            --last;
        else if (last >= first + 2 && s.compare(last - 2, 2, "\xC2\xA0") == 0)
            last -= 2;
        else if (last >= first + 3 && s.compare(last - 3, 3, "\xE2\x80\xAF") == 0)
            last -= 3;
        else
            break;
    }
    return s.substr(first, last - first);
}

namespace {

// True when the text, after its leading "'"s, begins with what a spreadsheet reads as a formula.
bool ReadAsFormula(const std::string& text, std::size_t from) {
    const std::size_t at = text.find_first_not_of('\'', from);
    return at != std::string::npos && std::string("=+-@\t\r").find(text[at]) != std::string::npos;
}

} // namespace

// Already quoted formulas gain another quote, "'=1" becoming "''=1", so removing one restores the
// input exactly.
std::string SpreadsheetSafe(const std::string& cell) {
    return ReadAsFormula(cell, 0) ? "'" + cell : cell;
}

// "'=1" gives "=1", but "'abc" keeps its quote, since SpreadsheetSafe adds none to "abc".
std::string FromSpreadsheetSafe(const std::string& cell) {
    return !cell.empty() && cell[0] == '\'' && ReadAsFormula(cell, 1) ? cell.substr(1) : cell;
}

} // namespace tarvelo
