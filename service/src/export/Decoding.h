#pragma once

// The text encodings of exports: byte order marks, UTF-16 without one, UTF-8, and the code
// pages of older tools.

#include <string>

namespace tarvelo {

struct SFileReport;

enum class EUtf16 { No, LittleEndian, BigEndian };

// UTF-16 without a byte order mark: every other byte of ASCII text is zero.
EUtf16 Utf16WithoutMark(const std::string& bytes);

bool IsUtf16(const std::string& start);

// The file's text as UTF-8; says in the report what it was. Takes the bytes, so that no more
// than one copy of a large file is held at a time. Throws CImportError when the file claims
// an encoding it does not hold.
std::string DecodeText(std::string bytes, SFileReport& report);

} // namespace tarvelo
