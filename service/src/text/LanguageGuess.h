#pragma once

// The languages of an inventory's Latin-script keywords, for stemming them: guessed from the
// keywords themselves, or read from what an export's file name and title lines say. Words in a
// script that names its language (Cyrillic, Greek, Arabic, ...) need no guess and are left out.

#include <string>
#include <vector>

namespace tarvelo {

// The Latin-script languages a set of keywords is written in, as ISO 639-1 codes, most
// keywords first. Each keyword is guessed on its own (KeywordLanguage.h), a sample of at most
// kLanguageSample keywords spread over the whole set; keywords whose language cannot be told
// (brand names, model numbers, words common to several languages) count for none.
// A language is named when at least 10% of the keywords that could be told are in it and they
// are at least 5% of all Latin-script keywords: on short search phrases the per-keyword guess
// puts a few percent of one language's keywords into each of its neighbours (Spanish into
// Portuguese, Danish into Norwegian), which 10% keeps out while a language that holds a fifth
// of the inventory is named; the 5% keeps a list of brand names, where only the odd keyword has
// a word that says anything, from being named after those few.
// Empty when none can be told: fewer than kLanguageMinimum keywords could be told.
std::vector<std::string> GuessLanguages(const std::vector<std::string>& keywordsUtf8);

constexpr std::size_t kLanguageSample = 50000;
constexpr std::size_t kLanguageMinimum = 5;

// What an export's file name and its first lines say of its language, or "": a Semrush export's
// file name carries its database ("keyword_broad-match_us_2024-01-02.csv": us -> "en", de -> "de",
// fr, es, it, br -> "pt", ru -> "ru", ...; "mobile-de" and "de-ext" alike); a Google Keyword
// Planner export ("Keyword Stats ..." on its first line) names its locations on a title line
// before the header row: one country, or countries of one language, say it ("Germany",
// "Germany, Austria" -> "de"); "All locations" or countries of several languages say nothing.
// Databases and countries of several languages (Canada, Switzerland, Belgium) say nothing.
std::string LanguageFromExport(const std::string& fileNameUtf8,
                               const std::vector<std::string>& firstLinesUtf8);

// What an export's file name and title lines say of where its counts are for: the database of
// a Semrush file name as it writes it ("us", "mobile-de", "fr-ext"), and the locations line of
// a Keyword Planner export ("Germany, Austria", "All locations"), as written, quotes and
// trailing delimiters trimmed. Keyword Planner's title is known in English ("Keyword Stats"),
// Russian, German, French, Spanish, Portuguese, Italian, Polish, Turkish, Japanese and Chinese;
// its locations line is the first title line after it without a digit, so that its date
// range ("1 Jan 2025 - 31 Dec 2025") is not taken for one.
struct SExportSource {
    std::string database, location;
};
SExportSource SourceFromExport(const std::string& fileNameUtf8,
                               const std::vector<std::string>& titleLinesUtf8);

} // namespace tarvelo
