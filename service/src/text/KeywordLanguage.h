#pragma once

// The language of one keyword: a short search phrase, usually lower case and often without its
// accents ("zapatos de hombre", "chaussures femme", "gunstig kaufen"). Each word adds its
// evidence for each language: a common word of the language (function words and the words
// searches are made of: buy, cheap, near, women, price ...), a typical ending ("-ción", "-ung",
// "-zione"), a letter or letter group the language uses and others do not ("ß", "ñ", "ij",
// "gli"), and for a word no table lists, those of its letter trigrams that only one language's
// listed words have. The language with the most evidence wins when it has enough and leads the
// next by a clear margin; otherwise the keyword cannot be told.

#include <cstddef>
#include <string_view>

namespace tarvelo {

enum class EKeywordScript {
    Latin, // every letter is a Latin one
    Other, // a letter of another script (Cyrillic, Greek, Han, ...)
    None   // no letter at all (numbers, signs)
};

struct SKeywordLanguage {
    EKeywordScript script = EKeywordScript::None;
    int language = -1; // an index for LanguageCode, or -1 when it cannot be told
};

SKeywordLanguage KeywordLanguage(std::string_view keywordUtf8);

// The languages told apart: English, German, French, Spanish, Italian, Portuguese, Dutch,
// Swedish, Danish, Norwegian, Finnish, Turkish, Romanian, Hungarian, Catalan, Indonesian (the
// Latin-script languages that have a Snowball stemmer), by index.
constexpr std::size_t kKeywordLanguages = 16;
const char* LanguageCode(int language);

} // namespace tarvelo
