#pragma once

// The evidence KeywordLanguage weighs, one row a language, in the order of LanguageCode. Each
// field is a list of items parted by spaces, written as the language writes them (lower case,
// with accents); the forms without accents, as people type them in searches, are derived when
// the tables are read (KeywordLanguage.cpp).

#include "service/src/text/KeywordLanguage.h"

namespace tarvelo {

struct SLanguageTable {
    const char* code;
    const char* words;   // whole words: function words and the words searches are made of
    const char* endings; // word endings typical of the language
    const char* groups;  // letter groups the language uses far more than the others
    const char* letters; // letters that mark the language (and its few neighbours)
};

extern const SLanguageTable kLanguageTables[kKeywordLanguages];

} // namespace tarvelo
