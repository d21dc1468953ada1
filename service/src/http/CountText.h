#pragma once

// A count as people type it into the search form: digits, with or without thousands
// separators ("10000", "10,000", "10 000", "10.000", "10'000", or a no-break space U+00A0 or
// U+202F between the groups), as the page itself prints them (GroupDigits) or as another
// locale does.

#include <cstdint>
#include <string>

namespace tarvelo {

// The longest count, in digits, that a form takes (below 2^63).
constexpr std::size_t kMaxCountDigits = 18;

// Reads typed (already trimmed) into value. Separators are one kind throughout, and every group
// after one has three digits: "1,5" and "1,000.000" are refused. False with a plain sentence
// naming the count ("minimum" or "maximum") on text that is none. Empty text is not read here.
bool ReadCountText(const std::string& typed, const char* name, std::int64_t& value,
                   std::string& why);

} // namespace tarvelo
