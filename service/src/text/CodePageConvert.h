#pragma once

// The platform's code page converter behind CCodePage: glibc's iconv (CodePageIconv.cpp) or
// Windows' MultiByteToWideChar and WideCharToMultiByte (CodePageWindows.cpp). A code page is
// named as CCodePage names it: "CP1252", "UTF-8", "UTF-16LE", "UTF-16BE", "ISO-8859-15", ...
// Both refuse what the other refuses: bytes undefined in the code page, characters it cannot
// write (never a best-fit substitute), malformed UTF-8 or UTF-16.

#include <string>

namespace tarvelo::codepage {

bool Known(const std::string& system);
// False when the bytes are not valid in the code page.
bool ToUtf8(const std::string& system, const std::string& bytes, std::string& utf8);
// False when the text has a character the code page cannot write.
bool FromUtf8(const std::string& system, const std::string& utf8, std::string& bytes);

} // namespace tarvelo::codepage
