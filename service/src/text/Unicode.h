#pragma once

// Code points of UTF-8 text and their Unicode forms (by utf8proc): what the text rules (Text.h)
// and the words of format 4 (UnicodeWords.h) are written with.

#include <string>
#include <utf8proc.h>
#include <vector>

namespace tarvelo {

// Decodes one code point at text[i], advancing i. Malformed input gives U+FFFD, one byte.
char32_t NextCodePoint(const std::string& text, std::size_t& i);
void AppendUtf8(std::string& out, char32_t cp);
std::vector<char32_t> CodePoints(const std::string& utf8);
bool IsAscii(const std::string& text);

// Keys of format 3: compatibility forms replaced (full-width letters, ligatures, no-break
// spaces), then lower case; accents kept, composed.
constexpr utf8proc_option_t kKeyForm =
    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_COMPOSE);
// Matching: besides, case folded (final sigma, "ß" = "ss") and marks stripped (accents, tonos).
constexpr utf8proc_option_t kMatchForm =
    static_cast<utf8proc_option_t>(kKeyForm | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK);

// The text's code points in the form the options give; false for text utf8proc refuses. "ŀ"
// (l with a middle dot, a compatibility letter of Catalan) is taken as "l", the letter it stands
// for, not as "l" and a separator.
bool Normalized(const std::string& utf8, utf8proc_option_t options, std::vector<char32_t>& out);

// Keys of format 4: canonical forms only; PresentationFolded() replaces the compatibility
// forms that differ in their look alone beforehand.
constexpr utf8proc_option_t kCanonicalForm =
    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

// The text with the compatibility forms that only look different replaced by what they stand
// for: full-width and half-width forms ("Ａ", "ｶ"), no-break spaces, the positional forms of
// Arabic letters, and compatibility letters ("ﬁ" = "fi", "µ" = "μ"). Superscripts, fractions,
// circled and squared forms and compatibility symbols ("²", "½", "①", "™", "№", "…") are kept:
// "10²" and "102" mean different things.
std::string PresentationFolded(const std::string& utf8);

// Letters that Unicode does not decompose into a base letter and a mark, with the base they
// match as (after case folding): "ø" -> "o", "æ" -> "ae", "ł" -> "l"; nullptr for the others.
const char* UndecomposedBase(char32_t cp);

// Letters and marks (categories L* and M*).
bool IsLetter(char32_t cp);

// Scripts written without spaces between words (Han, Hiragana, Katakana, Hangul, Thai, Lao,
// Khmer, Myanmar): their words are found by their characters.
bool IsSpacelessScript(char32_t cp);

} // namespace tarvelo
