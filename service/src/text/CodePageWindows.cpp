/*
 * Converts between UTF-8 and a code page by way of UTF-16 wide strings, so each direction is two
 * steps. Names are first mapped to Windows code page numbers. UTF-16 is packed and unpacked by
 * hand, and the other code pages go through the Windows functions, called once to measure and once
 * to write. The checks around those calls make undefined bytes and unwritable characters a failure
 * instead of a silent substitute.
 */
#include "service/src/text/CodePageConvert.h"

#include "service/src/platform/WindowsText.h"

#include <cctype>
#include <cstdlib>

namespace tarvelo::codepage {
namespace {

constexpr UINT kUtf16le = 1200, kUtf16be = 1201;

// The Windows code page of a name as CCodePage gives it; 0 for none.
UINT Number(const std::string& system) {
    struct SName {
        const char* name;
        UINT number;
    };
    // Matching is exact, so names must come in upper case. ISO-8859-13 and ISO-8859-15 stand here
    // because the rule for the ISO names below covers only parts 1 to 9.
    static const SName kNames[] = {
        {"UTF-8", CP_UTF8},  {"UTF-16LE", kUtf16le}, {"UTF-16BE", kUtf16be},
        {"US-ASCII", 20127}, {"ASCII", 20127},       {"KOI8-R", 20866},
        {"KOI8-U", 21866},   {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605},
    };
    for (const SName& entry : kNames)
        if (system == entry.name)
            return entry.number;
    const auto digitsAfter = [&](const char* prefix, UINT& value) {
        const std::size_t length = std::char_traits<char>::length(prefix);
        if (system.compare(0, length, prefix) != 0 || system.size() == length)
            return false;
        for (std::size_t i = length; i < system.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(system[i])))
                return false;
        value = static_cast<UINT>(std::strtoul(system.c_str() + length, nullptr, 10));
        return true;
    };
    UINT value = 0;
    if (digitsAfter("CP", value))
        return value;
    // "ISO-8859-2" gives 28592. A part such as 10, which is neither in the table nor within 1 to
    // 9, ends as 0.
    if (digitsAfter("ISO-8859-", value) && value >= 1 && value <= 9)
        return 28590 + value;
    return 0;
}

// In Windows' tables the bytes a single-byte Windows or OEM code page leaves undefined (0x81
// in 1252) become the C1 control of the same number, where iconv refuses them. No keyword holds
// a C1 control, so these code pages refuse them both ways. ISO-8859 code pages define the C1
// range as those controls; UTF-8 and UTF-16 decode them like any other character.
bool RefusesC1(UINT number) {
    // For CP1252 the byte 0x81 comes out as U+0081 and is refused, while for ISO-8859-1, number
    // 28591, the same byte is accepted.
    return number != CP_UTF8 && number != kUtf16le && number != kUtf16be &&
           !(number >= 28591 && number <= 28605);
}

bool HasC1(const std::wstring& wide) {
    for (const wchar_t ch : wide)
        if (ch >= 0x80 && ch <= 0x9F)
            return true;
    return false;
}

// Each pair of bytes becomes one UTF-16 unit, and an odd count cannot be whole units. Surrogates
// are not checked here.
bool Utf16ToWide(const std::string& bytes, bool bigEndian, std::wstring& wide) {
    if (bytes.size() % 2)
        return false;
    wide.clear();
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // first is the high byte in either order: the little-endian bytes 41 00 give first 0x00
        // and second 0x41, hence U+0041.
        const unsigned first = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
        const unsigned second = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
        wide += static_cast<wchar_t>(first << 8 | second);
    }
    return true;
}

std::string WideToUtf16(const std::wstring& wide, bool bigEndian) {
    std::string bytes;
    for (const wchar_t ch : wide) {
        const char high = static_cast<char>(ch >> 8), low = static_cast<char>(ch & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

bool BytesToWide(UINT number, const std::string& bytes, std::wstring& wide) {
    wide.clear();
    if (number == kUtf16le || number == kUtf16be)
        return Utf16ToWide(bytes, number == kUtf16be, wide);
    // Empty input is valid, but MultiByteToWideChar fails on a length of 0, so it must not get
    // that far.
    if (bytes.empty())
        return true;
    const int size = static_cast<int>(bytes.size());
    // With no output buffer the call only returns the length needed. MB_ERR_INVALID_CHARS makes it
    // return 0 for invalid bytes instead of putting in a replacement character.
    const int length =
        MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    return true;
}

} // namespace

// The UTF-16 numbers are accepted without asking Windows because this file converts them itself. 0
// is refused explicitly, being the mark for a name without a number.
bool Known(const std::string& system) {
    const UINT number = Number(system);
    return number == kUtf16le || number == kUtf16be || (number != 0 && IsValidCodePage(number));
}

bool ToUtf8(const std::string& system, const std::string& bytes, std::string& utf8) {
    const UINT number = Number(system);
    std::wstring wide;
    utf8.clear();
    if (!BytesToWide(number, bytes, wide) || (RefusesC1(number) && HasC1(wide)))
        return false;
    utf8 = Narrow(wide);
    // An empty result from text that was not empty means Narrow failed; empty text in and out is a
    // success.
    return wide.empty() || !utf8.empty();
}

bool FromUtf8(const std::string& system, const std::string& utf8, std::string& bytes) {
    const UINT number = Number(system);
    bytes.clear();
    const std::wstring wide = Widen(utf8);
    // The same test for Widen: no wide text from non-empty UTF-8 is a failed conversion, not an
    // empty term.
    if (wide.empty() && !utf8.empty())
        return false;
    if (RefusesC1(number) && HasC1(wide))
        return false;
    if (number == kUtf16le || number == kUtf16be) {
        bytes = WideToUtf16(wide, number == kUtf16be);
        return true;
    }
    // For UTF-8 the wide text served only as a check, and the input already is the result. Empty
    // text ends here too, as WideCharToMultiByte fails on a length of 0.
    if (number == CP_UTF8 || wide.empty()) {
        bytes = utf8;
        return true;
    }
    const int size = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    // WC_NO_BEST_FIT_CHARS stops Windows from writing a similar character, such as a plain letter
    // for an accented one. What cannot be written becomes the default character and sets
    // usedDefault, which is then treated as failure.
    const int length = WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                           0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault)
        return false;
    bytes.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), length,
                        nullptr, &usedDefault);
    return !usedDefault;
}

} // namespace tarvelo::codepage
