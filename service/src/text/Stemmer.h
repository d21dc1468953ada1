#pragma once

// The stems of a word, by which close variants of it match ("диваны" and "диванов" find
// "диван"): Snowball's algorithmic stem (libstemmer) and the stems a Hunspell dictionary of the
// language knows (Dictionary.h). Dictionaries are loaded once per process, on first use of
// their language; every function here may be called from many threads at once.

#include <string>
#include <vector>

namespace tarvelo {

// Languages whose words are stemmed: ISO 639-1 codes that Snowball has an algorithm for
// ("en" english, "ru" russian, "de" german, "fr", "es", "it", "pt", "nl", "sv", "da", "no", "fi",
// "hu", "ro", "tr", "ca", "eu", "ga", "lt", "id", "el" greek, "ar" arabic, "hy" armenian,
// "hi" hindi, "ne" nepali, "ta" tamil, "sr" serbian, "yi" yiddish ... whatever libstemmer 2.2 has).
bool HasStemmer(const std::string& language);
// Whether a Hunspell dictionary of the language was found (and loaded: it is, then).
bool HasDictionary(const std::string& language);
// Whether the files of a dictionary of the language are there, without loading it (loading
// the Russian one takes a good part of a second).
bool DictionaryInstalled(const std::string& language);
struct SStems {
    std::string snowball;                // Snowball's stem of the word ("" when no stemmer)
    std::vector<std::string> dictionary; // the dictionary's stems, each once, lower case, UTF-8
};
// The stems of one word (UTF-8, already lower case, accents as written) in a language.
// Thread-safe: the server stems terms on many threads at once.
SStems WordStems(const std::string& language, const std::string& word);

} // namespace tarvelo
