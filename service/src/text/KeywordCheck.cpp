/*
 * Screens text byte by byte for angle brackets and control characters. KeywordProblem returns a
 * fixed message for the first failure it meets: in the bytes of the text, then of the key, then in
 * the text folded anew, and last in the key's length.
 */
#include "service/src/text/KeywordCheck.h"

#include "service/src/text/Text.h"

namespace tarvelo {
namespace {

// Takes an unsigned byte: as a signed char, UTF-8 bytes from 0x80 up would be negative and count
// as below 0x20.
bool IsControlOrMarkup(unsigned char ch) {
    return ch < 0x20 || ch == 0x7F || ch == '<' || ch == '>';
}

// Spares plain ASCII the second folding in KeywordProblem, whose loop has already looked for its
// brackets.
bool IsAsciiText(const std::string& text) {
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

} // namespace

bool HoldsMarkupOrControl(const std::string& bytes) {
    for (const char ch : bytes)
        if (IsControlOrMarkup(static_cast<unsigned char>(ch)))
            return true;
    return false;
}

std::string Printable(const std::string& text) {
    std::string out = text;
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            ch = '?';
    return out;
}

const char* KeywordProblem(const std::string& text, const std::string& key) {
    for (const std::string* form : {&text, &key}) {
        for (std::size_t i = 0; i < form->size(); ++i) {
            const unsigned char ch = (*form)[i];
            if (ch == '<' || ch == '>')
                return "the keyword has \"<\" or \">\", which cannot travel in the page";
            // C1 controls U+0080..U+009F are C2 80..C2 9F in UTF-8.
            const bool c1 = ch == 0xC2 && i + 1 < form->size() &&
                            static_cast<unsigned char>((*form)[i + 1]) <= 0x9F;
            // U+0085 (C2 85) is refused here, while a no-break space (C2 A0) passes.
            if (IsControlOrMarkup(ch) || c1)
                return "the keyword has a control character";
        }
    }
    // Look-alikes of "<" and ">" (full-width, small forms) are turned into them by
    // compatibility folding, as code page conversions with best-fit characters may do.
    if (!IsAsciiText(text) && KeywordKey(text, ETextRules::Unicode).find_first_of("<>") !=
                                  std::string::npos)
        return "the keyword has \"<\" or \">\", which cannot travel in the page";
    if (key.empty())
        return "the keyword is empty";
    // Counts bytes of the stored key, not letters: 100 Cyrillic letters take 200. The message
    // spells the limit out, so change both together.
    if (key.size() > kMaxKeywordBytes)
        return "the keyword is longer than 200 bytes";
    return nullptr;
}

} // namespace tarvelo
