#include "service/src/text/Unicode.h"

namespace tarvelo {
namespace {

// Before decomposing, for keys and matching alike: "ŀ" (l with a middle dot, a compatibility
// letter of Catalan) is taken as "l", the letter it stands for, not as "l" and a separator; a
// key with the separator would be indexed as two words its own text does not match.
utf8proc_int32_t BeforeMatching(utf8proc_int32_t cp, void*) {
    return cp == 0x13F || cp == 0x140 ? 'l' : cp;
}

} // namespace

char32_t NextCodePoint(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::vector<char32_t> text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
        text.push_back(NextCodePoint(utf8, i));
    return text;
}

bool IsAscii(const std::string& text) {
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

bool Normalized(const std::string& utf8, utf8proc_option_t options, std::vector<char32_t>& out) {
    // A buffer of its own each time, never one of the thread's: the Windows build destroys
    // thread_local objects at a thread's exit while other threads still use the heap, and
    // corrupted it.
    std::vector<utf8proc_int32_t> buffer;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    const auto length = static_cast<utf8proc_ssize_t>(utf8.size());
    if (buffer.size() < utf8.size() + 16)
        buffer.resize(utf8.size() + 16);
    const utf8proc_custom_func custom = &BeforeMatching;
    utf8proc_ssize_t n = utf8proc_decompose_custom(bytes, length, buffer.data(),
                                                   static_cast<utf8proc_ssize_t>(buffer.size()),
                                                   options, custom, nullptr);
    if (n > static_cast<utf8proc_ssize_t>(buffer.size())) {
        buffer.resize(static_cast<std::size_t>(n));
        n = utf8proc_decompose_custom(bytes, length, buffer.data(), n, options, custom, nullptr);
    }
    if (n < 0)
        return false;
    n = utf8proc_normalize_utf32(buffer.data(), n, options);
    if (n < 0)
        return false;
    out.assign(buffer.begin(), buffer.begin() + n);
    return true;
}

bool IsLetter(char32_t cp) {
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_ME;
}

namespace {

bool FoldsInKey(char32_t cp) {
    const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
    switch (property->decomp_type) {
    case UTF8PROC_DECOMP_TYPE_WIDE:
    case UTF8PROC_DECOMP_TYPE_NARROW:
    case UTF8PROC_DECOMP_TYPE_NOBREAK:
    case UTF8PROC_DECOMP_TYPE_INITIAL:
    case UTF8PROC_DECOMP_TYPE_MEDIAL:
    case UTF8PROC_DECOMP_TYPE_FINAL:
    case UTF8PROC_DECOMP_TYPE_ISOLATED:
        return true;
    case UTF8PROC_DECOMP_TYPE_COMPAT:
        return IsLetter(cp);
    default:
        return false;
    }
}

} // namespace

std::string PresentationFolded(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    utf8proc_int32_t mapped[32]; // the longest mapping, of U+FDFA, has 18
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp == 0x13F || cp == 0x140) { // "ŀ" stands for "l" (see Normalized)
            out += 'l';
            continue;
        }
        if (cp < 0x80 || !FoldsInKey(cp)) {
            AppendUtf8(out, cp);
            continue;
        }
        int boundary = 0;
        const utf8proc_ssize_t n = utf8proc_decompose_char(
            static_cast<utf8proc_int32_t>(cp), mapped, 32,
            static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT), &boundary);
        if (n < 1 || n > 32) {
            AppendUtf8(out, cp);
            continue;
        }
        for (utf8proc_ssize_t k = 0; k < n; ++k)
            AppendUtf8(out, static_cast<char32_t>(mapped[k]));
    }
    return out;
}

bool IsSpacelessScript(char32_t cp) {
    struct SRange {
        char32_t first, last;
    };
    static const SRange kSpaceless[] = {
        {0x0E00, 0x0EFF},   // Thai, Lao
        {0x1000, 0x109F},   // Myanmar
        {0x1100, 0x11FF},   // Hangul Jamo
        {0x1780, 0x17FF},   // Khmer
        {0x2E80, 0x2FDF},   // CJK radicals
        {0x3040, 0x30FF},   // Hiragana, Katakana
        {0x3130, 0x318F},   // Hangul compatibility Jamo
        {0x31F0, 0x31FF},   // Katakana extensions
        {0x3400, 0x4DBF},   // CJK extension A
        {0x4E00, 0x9FFF},   // CJK unified ideographs
        {0xA960, 0xA97F},   // Hangul Jamo extended-A
        {0xAC00, 0xD7FF},   // Hangul syllables, Jamo extended-B
        {0xF900, 0xFAFF},   // CJK compatibility ideographs
        {0x20000, 0x3FFFF}, // CJK extensions B and later
    };
    if (cp < 0x0E00)
        return false;
    for (const SRange& range : kSpaceless)
        if (cp >= range.first && cp <= range.last)
            return true;
    return false;
}

const char* UndecomposedBase(char32_t cp) {
    struct SBase {
        char32_t letter;
        const char* base;
    };
    static const SBase kBases[] = {
        {0xE6, "ae"},  {0xF0, "d"},  {0xF8, "o"},  {0xFE, "th"}, {0x111, "d"},
        {0x127, "h"},  {0x131, "i"}, {0x138, "k"}, {0x142, "l"}, {0x14B, "n"},
        {0x153, "oe"}, {0x167, "t"}, {0x192, "f"}, {0x2BC, ""},
    };
    if (cp < 0xE6)
        return nullptr;
    for (const SBase& entry : kBases)
        if (cp == entry.letter)
            return entry.base;
    return nullptr;
}

} // namespace tarvelo
