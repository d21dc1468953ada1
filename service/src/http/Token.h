#pragma once

// A token file: one line of 64 lowercase hexadecimal digits (32 random bytes) and a line end.

#include <string>

namespace tarvelo {

// The token of the file at path (its first line, white space around it trimmed); false with
// why when the file cannot be read or its line is not 64 lowercase hexadecimal digits.
bool ReadTokenFile(const std::string& path, std::string& token, std::string& why);

} // namespace tarvelo
