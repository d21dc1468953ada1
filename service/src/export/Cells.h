#pragma once

// The cells of a keyword export: what every part of its reading trims and compares.

#include <cstddef>
#include <string>

namespace tarvelo {

bool StartsWithAt(const std::string& s, std::size_t at, const char* what);

// Trims ASCII white space, no-break spaces (U+00A0, U+202F) and a stray BOM.
std::string TrimCell(const std::string& s);

std::string AsciiLower(std::string s);

} // namespace tarvelo
