#pragma once

// One Hunspell dictionary (a .aff and a .dic file) and the stems it gives for words. Hunspell
// works in the dictionary's own encoding (its SET line: UTF-8, ISO8859-1, KOI8-R, ...); this
// class takes and gives UTF-8 and converts at its edge, through the platform's code page
// converter (CodePageConvert.h). A Hunspell object is not safe for two threads at once, so
// every lookup holds the dictionary's mutex; and Hunspell's constructor and destructor share a
// table of the whole process without a lock of their own (its UTF-8 case table, counted and
// freed with the last dictionary), so dictionaries are made and destroyed one at a time.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Hunspell;

namespace tarvelo {

// Longest word, in bytes of UTF-8, looked up in a dictionary: Hunspell itself gives up on
// longer words, and no real word of the dictionaries' languages is so long.
constexpr std::size_t kMaxDictionaryWordBytes = 100;

class CDictionary {
public:
    // Null when either file is missing or the dictionary's encoding is one the converter does
    // not know. The paths are as the platform's narrow file functions take them.
    static std::unique_ptr<CDictionary> Open(const std::string& affPath,
                                             const std::string& dicPath);
    ~CDictionary();
    CDictionary(const CDictionary&) = delete;
    CDictionary& operator=(const CDictionary&) = delete;

    // The converter's name of the dictionary's encoding ("UTF-8", "ISO-8859-1", "KOI8-R").
    const std::string& Encoding() const { return m_strEncoding; }

    // The stems of a word (UTF-8, lower case) the dictionary knows, each once, lower case, in
    // Hunspell's order. A word it knows only capitalised (a name, a German noun: "москва" is
    // in it as "Москва") is looked up so too when it gives nothing as written. Stems that are
    // not valid in UTF-8 once converted are dropped; so are words that the dictionary's
    // encoding cannot write, and words longer than kMaxDictionaryWordBytes.
    std::vector<std::string> Stems(const std::string& word) const;

private:
    // Destroys a Hunspell object while no other is made or destroyed.
    struct SHunspellDelete {
        void operator()(Hunspell* hunspell) const;
    };
    using CHunspellHandle = std::unique_ptr<Hunspell, SHunspellDelete>;

    CDictionary(CHunspellHandle hunspell, std::string encoding);
    // Hunspell's stems of a UTF-8 word, in the dictionary's encoding (none when the encoding
    // cannot write the word); the caller holds m_mutex.
    std::vector<std::string> RawStems(const std::string& utf8) const;

    CHunspellHandle m_hunspell;
    std::string m_strEncoding;
    mutable std::mutex m_mutex;
};

// The converter's name of an encoding as a Hunspell dictionary's SET line names it: "ISO8859-1"
// is "ISO-8859-1", "microsoft-cp1251" is "CP1251"; others are taken upper-cased ("KOI8-R",
// "UTF-8"). Empty for no name.
std::string ConverterEncoding(const std::string& hunspellName);

} // namespace tarvelo
