#include "service/src/http/CountText.h"

#include <cstring>

namespace tarvelo {
namespace {

// The thousands separators a count may have: the ASCII ones, then the no-break spaces
// (U+00A0, U+202F) as UTF-8.
const char* const kSeparators[] = {",", " ", ".", "'", "\xC2\xA0", "\xE2\x80\xAF"};

// The separator at text[at], or 0 bytes.
std::size_t SeparatorAt(const std::string& text, std::size_t at, std::string& which) {
    for (const char* separator : kSeparators)
        if (text.compare(at, std::strlen(separator), separator) == 0) {
            which = separator;
            return which.size();
        }
    return 0;
}

// The digits of text in groups: true when it is digits alone, or digit groups joined by one
// kind of separator with three digits in every group after the first and one to three in it.
bool DigitsOf(const std::string& text, std::string& digits) {
    std::string kind, which;
    std::size_t group = 0, groups = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] >= '0' && text[at] <= '9') {
            digits += text[at++];
            ++group;
            continue;
        }
        const std::size_t length = SeparatorAt(text, at, which);
        if (length == 0 || group == 0 || (!kind.empty() && which != kind) ||
            (groups == 0 ? group > 3 : group != 3))
            return false;
        kind = which;
        ++groups;
        group = 0;
        at += length;
    }
    return group > 0 && (groups == 0 || group == 3);
}

} // namespace

bool ReadCountText(const std::string& typed, const char* name, std::int64_t& value,
                   std::string& why) {
    const std::string quoted =
        std::string("The ") + name + " count \xE2\x80\x9C" + typed + "\xE2\x80\x9D";
    std::string digits;
    if (typed[0] == '-' && DigitsOf(typed.substr(1), digits)) {
        why = quoted + " is below zero: counts are 0 or more.";
        return false;
    }
    if (!DigitsOf(typed, digits)) {
        why = quoted + " is not a whole number: type digits, with a separator only between "
                       "groups of three (10000 or 10,000), or leave it empty.";
        return false;
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() - first > kMaxCountDigits) {
        why = quoted + " has more than " + std::to_string(kMaxCountDigits) + " digits.";
        return false;
    }
    value = first == std::string::npos ? 0 : std::stoll(digits.substr(first));
    return true;
}

} // namespace tarvelo
