/*
 * Finds out how a file's bytes encode its text and turns them into UTF-8. DecodeText goes from
 * firm evidence to guesses: byte order marks, the zero bytes of unmarked UTF-16, valid UTF-8, then
 * the two single-byte code pages. The zero-byte test has to precede the UTF-8 test, since ASCII
 * text in UTF-16 is also valid UTF-8 with zero characters in it. Each guess other than plain UTF-8
 * is also counted in report.assumed.
 */
#include "service/src/export/Decoding.h"

#include "service/src/export/Cells.h"
#include "service/src/export/Reader.h"
#include "service/src/text/CodePage.h"
#include "service/src/text/Text.h"

#include <algorithm>

namespace tarvelo {

EUtf16 Utf16WithoutMark(const std::string& bytes) {
    std::size_t evenZeros = 0, oddZeros = 0;
    // Clearing the lowest bit makes the probe whole two-byte units, so both sides have equally
    // many bytes.
    const std::size_t probe = std::min<std::size_t>(bytes.size() & ~std::size_t(1), 4096);
    for (std::size_t i = 0; i < probe; ++i)
        if (bytes[i] == '\0')
            (i % 2 ? oddZeros : evenZeros)++;
    // More than a quarter of all bytes means more than half of the units: "a\0b\0" has 2 odd zeros
    // out of 4 bytes, and 2 > 1. A single zero on the other side rules the order out.
    if (probe >= 4 && oddZeros > probe / 4 && evenZeros == 0)
        return EUtf16::LittleEndian;
    if (probe >= 4 && evenZeros > probe / 4 && oddZeros == 0)
        return EUtf16::BigEndian;
    return EUtf16::No;
}

// Agrees with DecodeText on the same file as long as start holds at least the first 4096 bytes or
// the whole file.
bool IsUtf16(const std::string& start) {
    return StartsWithAt(start, 0, "\xFF\xFE") || StartsWithAt(start, 0, "\xFE\xFF") ||
           Utf16WithoutMark(start) != EUtf16::No;
}

std::string DecodeText(std::string bytes, SFileReport& report) {
    // Strips the mark from bytes in place, so a path may call this once and must return its
    // result.
    const auto convert = [&](const char* from, std::size_t skip) {
        std::string utf8;
        bytes.erase(0, skip);
        if (!CCodePage(from).ToUtf8(bytes, utf8))
            throw CImportError(std::string("the file is not valid ") + from);
        return utf8;
    };
    if (StartsWithAt(bytes, 0, "\xFF\xFE")) {
        report.encoding = "UTF-16LE (byte order mark)";
        return convert("UTF-16LE", 2);
    }
    if (StartsWithAt(bytes, 0, "\xFE\xFF")) {
        report.encoding = "UTF-16BE (byte order mark)";
        return convert("UTF-16BE", 2);
    }
    if (StartsWithAt(bytes, 0, "\xEF\xBB\xBF")) {
        report.encoding = "UTF-8 (byte order mark)";
        bytes.erase(0, 3);
        if (!IsValidUtf8(bytes))
            throw CImportError("the file has a UTF-8 byte order mark but is not valid UTF-8");
        return bytes;
    }
    const EUtf16 utf16 = Utf16WithoutMark(bytes);
    if (utf16 == EUtf16::LittleEndian) {
        report.encoding = "UTF-16LE";
        report.assumed["UTF-16LE without a byte order mark (every other byte zero)"]++;
        return convert("UTF-16LE", 0);
    }
    if (utf16 == EUtf16::BigEndian) {
        report.encoding = "UTF-16BE";
        report.assumed["UTF-16BE without a byte order mark (every other byte zero)"]++;
        return convert("UTF-16BE", 0);
    }
    if (IsValidUtf8(bytes)) {
        report.encoding = "UTF-8";
        return bytes;
    }
    std::string utf8;
    if (CCodePage("1252").ToUtf8(bytes, utf8)) {
        report.encoding = "Windows-1252";
        report.assumed["Windows-1252 text (the file is not UTF-8)"]++;
        return utf8;
    }
    // ISO-8859-1 gives every byte value a character, so this last resort has no refusal to handle.
    CCodePage("ISO-8859-1").ToUtf8(bytes, utf8);
    report.encoding = "ISO-8859-1";
    report.assumed["ISO-8859-1 text (the file is neither UTF-8 nor Windows-1252)"]++;
    return utf8;
}

} // namespace tarvelo
