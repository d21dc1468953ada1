#pragma once

// The count cells of keyword exports, in every form their tools write them.

#include <cstdint>
#include <string>

namespace tarvelo {

enum class ECountKind { Number, Range, NoData, Invalid };

struct SCount {
    ECountKind kind = ECountKind::Invalid;
    std::int64_t value = 0;   // the number; for a range, its lower bound
    double exact = 0;         // a number as written, before rounding
    bool rounded = false;     // had a fraction ("12.5")
    bool abbreviated = false; // had a K, M or B suffix ("1.5K")
};

// Reads one count cell: digits with thousands separators ("1,234", "1.234", "1 234"),
// decimals (rounded), K/M/B suffixes, ranges ("1K – 10K", "100-1,000"; the lower bound), and
// the no-data marks ("", "--", "-", "–", "n/a", "na", "null", "none").
// With decimals, a single "." or "," is always a decimal point ("0,125", "1.250"), as it is
// in amounts, rates and positions; a count's "1,250" is a thousand and more.
SCount ParseCount(const std::string& cell, bool decimals = false);

} // namespace tarvelo
