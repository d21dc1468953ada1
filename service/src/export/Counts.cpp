/*
 * Turns the text of a count cell into an SCount in three stages. ParseCount first compares the
 * trimmed cell with the no-data marks, then tries to split it at a dash into two numbers, and last
 * reads it whole as one number; ParseNumber does the reading for both halves and for the whole.
 * The marks go first because "-" is both a mark and a range's dash. A cell that fits no stage
 * comes back as a default SCount, whose kind is Invalid.
 */
#include "service/src/export/Counts.h"

#include "service/src/export/Cells.h"

#include <cctype>
#include <cmath>

namespace tarvelo {
namespace {

// Parses a non-negative number with optional grouping, decimals and a K/M/B suffix.
bool ParseNumber(std::string s, SCount& count, bool decimals) {
    double multiplier = 1;
    if (!s.empty()) {
        const char last = s.back();
        if (last == 'k' || last == 'K')
            multiplier = 1e3;
        else if (last == 'm' || last == 'M')
            multiplier = 1e6;
        else if (last == 'b' || last == 'B')
            multiplier = 1e9;
        if (multiplier != 1) {
            s.pop_back();
            s = TrimCell(s);
            count.abbreviated = true;
        }
    }
    // Group separators that cannot be decimal points: spaces, no-break spaces, apostrophes.
    std::string compact;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ' ' || s[i] == '\'') {
            ++i;
        } else if (StartsWithAt(s, i, "\xC2\xA0")) {
            i += 2;
        } else if (StartsWithAt(s, i, "\xE2\x80\xAF")) {
            i += 3;
        } else {
            compact += s[i++];
        }
    }
    // The first character must be a digit, which refuses ".5", "-5" and a lone "K".
    if (compact.empty() || !std::isdigit(static_cast<unsigned char>(compact[0])))
        return false;
    for (const char ch : compact)
        if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '.' && ch != ',')
            return false;
    const std::size_t lastDot = compact.rfind('.'), lastComma = compact.rfind(',');
    char decimal = 0;
    if (lastDot != std::string::npos && lastComma != std::string::npos) {
        // With both separators present, the later one is the decimal point: "1.234,56" gives
        // 1234.56.
        decimal = lastDot > lastComma ? '.' : ',';
    } else if (lastDot != std::string::npos || lastComma != std::string::npos) {
        const char sep = lastDot != std::string::npos ? '.' : ',';
        const std::size_t at = compact.rfind(sep);
        // "1,25" is 1.25, "1,250" is 1250 unless decimals is set, and "1,234,567" has two
        // separators and so is grouped.
        const bool single = compact.find(sep) == at;
        // One separator followed by other than three digits, or any with a suffix: decimal.
        if (single && (compact.size() - at - 1 != 3 || count.abbreviated || decimals))
            decimal = sep;
    }
    std::string integer, fraction;
    bool inFraction = false;
    std::size_t groupLength = 0;
    bool grouped = false;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char ch = compact[i];
        if (ch == decimal) {
            if (inFraction)
                return false;
            inFraction = true;
        } else if (ch == '.' || ch == ',') {
            // The first group has one to three digits and each later one exactly three, so
            // "1234,567" and "1,23,456" are refused.
            if (inFraction || (grouped && groupLength != 3) || (!grouped && groupLength > 3) ||
                groupLength == 0)
                return false;
            grouped = true;
            groupLength = 0;
        } else if (inFraction) {
            fraction += ch;
        } else {
            integer += ch;
            ++groupLength;
        }
    }
    // Fraction digits leave groupLength alone, so this also tests the last group before a decimal
    // point: "1,23.5" fails.
    if (grouped && groupLength != 3)
        return false;
    // A double holds 15 digits exactly; the limit after the multiplier keeps the cast to int64 in
    // range.
    if (integer.size() > 15)
        return false;
    double value = std::stod(integer.empty() ? "0" : integer);
    if (!fraction.empty())
        value += std::stod("0." + fraction);
    value *= multiplier;
    if (value > 1e15)
        return false;
    count.exact = value;
    const double rounded = std::round(value);
    count.rounded = rounded != value;
    count.value = static_cast<std::int64_t>(rounded);
    count.kind = ECountKind::Number;
    return true;
}

} // namespace

SCount ParseCount(const std::string& cell, bool decimals) {
    SCount count;
    const std::string s = TrimCell(cell);
    const std::string lower = AsciiLower(s);
    static const char* const kNoData[] = {"",    "--", "-",    "\xE2\x80\x93", "\xE2\x80\x94",
                                          "n/a", "na", "null", "none",         "no data"};
    for (const char* mark : kNoData)
        if (lower == mark) {
            count.kind = ECountKind::NoData;
            return count;
        }
    // A range: two numbers around a dash or "to"; the lower bound counts.
    static const char* const kDashes[] = {"\xE2\x80\x93", "\xE2\x80\x94", " to ", "-"};
    for (const char* dash : kDashes) {
        // Starting at 1 keeps the lower half from being empty. The offset is then used in s, so
        // lowering must not change the byte length.
        const std::size_t at = lower.find(dash, 1);
        if (at == std::string::npos)
            continue;
        SCount low, high;
        if (ParseNumber(TrimCell(s.substr(0, at)), low, decimals) &&
            ParseNumber(TrimCell(s.substr(at + std::char_traits<char>::length(dash))), high,
                        decimals) &&
            low.value <= high.value) {
            // A range fills in kind and value alone; exact, rounded and abbreviated keep their
            // defaults.
            count.kind = ECountKind::Range;
            count.value = low.value;
            return count;
        }
        break;
    }
    if (ParseNumber(s, count, decimals))
        return count;
    // A failed ParseNumber may already have set abbreviated, so the count starts afresh.
    count = SCount();
    return count;
}

} // namespace tarvelo
