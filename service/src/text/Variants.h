#pragma once

// Close variants in inventories of format 4: which words find each other.
//
// Each word is stemmed in the language its script says (Cyrillic: Russian; Greek; Arabic;
// Armenian; Devanagari: Hindi; Tamil) or, in Latin script, in each of the inventory's
// languages, by Snowball and by a Hunspell dictionary where one is installed (Stemmer.h). Two
// words are close variants when they share a stem by either: "диваны" and "диванов" share the
// dictionary's "диван", "shoe" and "shoes" Snowball's "shoe". Stemmers read the word as written
// (case folded, accents kept); the stems' marks are folded afterwards.
//
// The index holds a keyword's words as typed (UnicodeWords.h), for exact forms and beginnings,
// and each word's stems, marked: Snowball's after "_" and the language ("_en_run"), a
// dictionary's after "__" ("__ru_диван"); a word that is its own stem ("run") is not stored
// again, the query asks for its stem as typed too. A word as typed never starts with "_", so a
// beginning ("ru*") never finds a stem, and the index of beginnings holds the stems under two
// entries only; nor does one stemmer's or one language's stem meet another's ("_de_new",
// German for "news", is not English "_en_new"). A word no stemmer reads (digits, text without
// spaces, scripts without a stemmer) is its own token.

#include "service/src/text/UnicodeWords.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tarvelo {

// The languages of an inventory's Latin-script words (ISO 639-1), and the stemmers it has for
// them. Two inventories whose variant tokens were made alike have the same Signature().
class CVariants {
public:
    explicit CVariants(std::vector<std::string> latinLanguages = {"en"});

    const std::vector<std::string>& LatinLanguages() const { return m_languages; }
    // "en de; dictionaries en": what the tokens depend on. An index made under another
    // signature is made again, since a contentless index forgets a row only by its tokens.
    std::string Signature() const;

    // The tokens that find a word's close variants in the index, each once (remembered: the
    // same words come again and again): its stems, marked, and unmarked for the words that are
    // their own stems.
    const std::vector<std::string>& QueryTokens(const SWord& word);

    // What the full-text index holds for a keyword: its words as typed, then the marked stems
    // of those that are not their own stems, each once; IndexText() joins them by spaces. In an
    // inventory of several Latin-script languages, a keyword whose language can be told is
    // stemmed in it alone (a term, in all of them): "new york", English, never meets German's
    // stem of "news".
    std::vector<std::string> IndexTokens(const std::string& keywordUtf8);
    std::string IndexText(const std::string& keywordUtf8);

private:
    struct SWordTokens {
        std::vector<std::string> query; // QueryTokens()
        std::vector<std::string> stems; // the marked stems a keyword's word adds to the index
    };
    SWordTokens TokensOf(const SWord& word, const std::vector<std::string>& latin) const;
    // A word's tokens, its Latin-script words stemmed in language ("": in all of them).
    const SWordTokens& Known(const SWord& word, const std::string& language);
    // Of several languages, the one a keyword is told to be in (KeywordLanguage.h), if any.
    std::string KeywordLanguageOf(const std::string& keywordUtf8) const;

    std::vector<std::string> m_languages;
    std::unordered_map<std::string, SWordTokens> m_known;
};

// Whether the language (ISO 639-1) is one Latin-script words can be stemmed in.
bool IsLatinStemmerLanguage(const std::string& language);

// The language a word's script says ("ru" for Cyrillic), "" for Latin script (the inventory's
// languages), "-" for words no stemmer reads.
const char* ScriptLanguage(const std::string& written);

} // namespace tarvelo
