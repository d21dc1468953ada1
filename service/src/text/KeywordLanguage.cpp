// One keyword's language: its words cut and lower-cased, each word's evidence looked up in one
// index built from the language tables on first use, the evidence summed per language.
#include "service/src/text/KeywordLanguage.h"

#include "service/src/text/LanguageTables.h"

#include <utf8proc.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvelo {
namespace {

using Weights = std::array<std::uint8_t, kKeywordLanguages>;
using Scores = std::array<int, kKeywordLanguages>;

// What each kind of evidence weighs. A common word or a marking letter alone is enough to tell
// a keyword (kEnough); an ending or a letter group only helps. A form without its accents
// ("gunstig" for "günstig") weighs one less: stripped, it may be a word of another language.
enum class EKind : char { Word = 'w', Ending = 'e', Group = 'g', Trigram = 't' };
constexpr int kWordWeight = 3, kEndingWeight = 2, kGroupWeight = 1, kLetterWeight = 3;
constexpr int kTrigramWeight = 1;
constexpr int kEnough = 3;
// The winner must lead by a common word's weight. A wrong guess is worse than none (the keyword
// is stemmed in a language it is not in), and with a lead of 2, one phrase in ten of topics the
// tables were not made from went to a wrong language (Dutch and Italian to English or German).
constexpr int kMargin = 3;

// Endings and groups are at most this long (code points); words are looked up whole.
constexpr std::size_t kLongestPart = 4;

// One word (lower case, UTF-8) with the byte offsets where its code points start.
struct SWord {
    std::string text;
    std::vector<std::uint8_t> starts;
    void Clear() {
        text.clear();
        starts.clear();
    }
    std::size_t Length() const { return starts.size(); }
    std::string_view Part(std::size_t from, std::size_t count) const {
        const std::size_t begin = starts[from];
        const std::size_t end = from + count < starts.size() ? starts[from + count] : text.size();
        return std::string_view(text).substr(begin, end - begin);
    }
};

void Append(SWord& word, std::int32_t cp);

// Calls take(trigram) for each three code points of the word between spaces (" de", "der",
// "er "), so that the first and last letters count as such.
template <typename Take> void ForEachTrigram(std::string_view text, Take take) {
    SWord spaced;
    spaced.Clear();
    Append(spaced, ' ');
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t size = (static_cast<unsigned char>(text[at]) & 0xC0) == 0xC0
                                     ? (static_cast<unsigned char>(text[at]) >= 0xF0   ? 4
                                        : static_cast<unsigned char>(text[at]) >= 0xE0 ? 3
                                                                                       : 2)
                                     : 1;
        spaced.starts.push_back(static_cast<std::uint8_t>(spaced.text.size()));
        spaced.text.append(text.substr(at, size));
        at += size;
    }
    Append(spaced, ' ');
    for (std::size_t from = 0; from + 3 <= spaced.Length(); ++from)
        take(spaced.Part(from, 3));
}

std::uint64_t Hash(EKind kind, std::string_view text) {
    std::uint64_t hash =
        (1469598103934665603ull ^ static_cast<unsigned char>(kind)) * 1099511628211ull;
    for (const char ch : text)
        hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    return hash;
}

// The index of all evidence: a hash of kind and text to the weights it gives each language.
// The text is kept to tell a true find from another text of the same hash.
class CEvidence {
public:
    CEvidence() {
        for (std::size_t language = 0; language < kKeywordLanguages; ++language) {
            const SLanguageTable& table = kLanguageTables[language];
            AddAll(EKind::Word, table.words, language, kWordWeight);
            AddAll(EKind::Ending, table.endings, language, kEndingWeight);
            AddAll(EKind::Group, table.groups, language, kGroupWeight);
            AddAll(EKind::Group, table.letters, language, kLetterWeight);
        }
        AddTrigrams();
    }

    const Weights* Find(EKind kind, std::string_view text) const {
        const auto found = m_index.find(Hash(kind, text));
        if (found == m_index.end())
            return nullptr;
        const SEntry& entry = m_entries[found->second];
        return entry.kind == kind && entry.text == text ? &entry.weights : nullptr;
    }

private:
    struct SEntry {
        EKind kind;
        std::string text;
        Weights weights{};
    };

    void AddAll(EKind kind, const char* list, std::size_t language, int weight) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t space = rest.find(' ');
            const std::string_view item = rest.substr(0, space);
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            if (item.empty())
                continue;
            Add(kind, std::string(item), language, weight);
            for (const std::string& typed : TypedForms(std::string(item), language))
                if (typed != item)
                    Add(kind, typed, language, weight - 1);
        }
    }

    // The letter trigrams of the listed words that only one language's words have: evidence for
    // words no table lists, which share the shape of that language's words.
    void AddTrigrams() {
        std::unordered_map<std::string, std::array<bool, kKeywordLanguages>> seen;
        for (const SEntry& entry : m_entries) {
            if (entry.kind != EKind::Word)
                continue;
            for (std::size_t language = 0; language < kKeywordLanguages; ++language)
                if (entry.weights[language] == kWordWeight)
                    ForEachTrigram(entry.text, [&](std::string_view trigram) {
                        seen[std::string(trigram)][language] = true;
                    });
        }
        for (const auto& [trigram, languages] : seen) {
            std::size_t count = 0, only = 0;
            for (std::size_t language = 0; language < kKeywordLanguages; ++language)
                if (languages[language]) {
                    ++count;
                    only = language;
                }
            if (count == 1)
                Add(EKind::Trigram, trigram, only, kTrigramWeight);
        }
    }

    void Add(EKind kind, const std::string& text, std::size_t language, int weight) {
        if (text.empty() || weight <= 0)
            return;
        const std::uint64_t hash = Hash(kind, text);
        auto found = m_index.find(hash);
        if (found == m_index.end()) {
            found = m_index.emplace(hash, m_entries.size()).first;
            m_entries.push_back({kind, text, {}});
        } else if (m_entries[found->second].text != text || m_entries[found->second].kind != kind) {
            std::abort(); // two items of the tables share a hash: change the hash
        }
        std::uint8_t& slot = m_entries[found->second].weights[language];
        if (slot < weight)
            slot = static_cast<std::uint8_t>(weight);
    }

    // How searches type a word without its accents: marks dropped ("é" -> "e"), the letters
    // Unicode does not decompose as their plain letters ("ß" -> "ss", "ø" -> "o", "ı" -> "i"),
    // and German's umlauts also as "ae", "oe", "ue".
    static std::vector<std::string> TypedForms(const std::string& item, std::size_t language) {
        std::vector<std::string> forms;
        std::string plain =
            Replaced(item, {{"ß", "ss"}, {"ø", "o"}, {"æ", "ae"}, {"ı", "i"}, {"œ", "oe"}});
        utf8proc_uint8_t* stripped = nullptr;
        const auto length =
            utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(plain.c_str()), 0, &stripped,
                         static_cast<utf8proc_option_t>(UTF8PROC_NULLTERM | UTF8PROC_DECOMPOSE |
                                                        UTF8PROC_STRIPMARK));
        if (length >= 0)
            forms.emplace_back(reinterpret_cast<const char*>(stripped),
                               static_cast<std::size_t>(length));
        std::free(stripped);
        if (std::string(kLanguageTables[language].code) == "de")
            forms.push_back(Replaced(plain, {{"ä", "ae"}, {"ö", "oe"}, {"ü", "ue"}}));
        return forms;
    }

    struct SReplacement {
        const char* from;
        const char* to;
    };
    static std::string Replaced(std::string text, std::initializer_list<SReplacement> pairs) {
        for (const SReplacement& pair : pairs) {
            const std::string from(pair.from);
            for (std::size_t at = text.find(from); at != std::string::npos;
                 at = text.find(from, at))
                text.replace(at, from.size(), pair.to);
        }
        return text;
    }

    std::unordered_map<std::uint64_t, std::size_t> m_index;
    std::vector<SEntry> m_entries;
};

const CEvidence& Evidence() {
    static const CEvidence evidence;
    return evidence;
}

void AddWeights(Scores& scores, const Weights* weights) {
    if (weights)
        for (std::size_t language = 0; language < kKeywordLanguages; ++language)
            scores[language] += (*weights)[language];
}

void AddWordEvidence(Scores& scores, const CEvidence& evidence, const SWord& word) {
    const std::size_t length = word.Length();
    const Weights* asWord = evidence.Find(EKind::Word, word.text);
    AddWeights(scores, asWord);
    if (!asWord)
        ForEachTrigram(word.text, [&](std::string_view trigram) {
            AddWeights(scores, evidence.Find(EKind::Trigram, trigram));
        });
    // Endings of words at least two letters longer than the ending: "-os" says nothing of "os".
    for (std::size_t count = 1; count <= kLongestPart && count + 2 <= length; ++count)
        AddWeights(scores, evidence.Find(EKind::Ending, word.Part(length - count, count)));
    for (std::size_t from = 0; from < length; ++from)
        for (std::size_t count = 1; count <= kLongestPart - 1 && from + count <= length; ++count) {
            const std::string_view part = word.Part(from, count);
            if (count == 1 && static_cast<unsigned char>(part[0]) < 0x80)
                continue; // no single ASCII letter is evidence
            AddWeights(scores, evidence.Find(EKind::Group, part));
        }
}

bool IsLatinLetter(utf8proc_int32_t cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
           (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) ||
           (cp >= 0x1E00 && cp <= 0x1EFF);
}

bool IsLetter(utf8proc_int32_t cp) {
    const utf8proc_category_t category = utf8proc_category(cp);
    return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
}

bool IsMark(utf8proc_int32_t cp) {
    const utf8proc_category_t category = utf8proc_category(cp);
    return category >= UTF8PROC_CATEGORY_MN && category <= UTF8PROC_CATEGORY_ME;
}

bool IsApostrophe(utf8proc_int32_t cp) {
    return cp == '\'' || cp == 0x2019;
}

void Append(SWord& word, std::int32_t cp) {
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t size = utf8proc_encode_char(cp, bytes);
    if (word.text.size() + static_cast<std::size_t>(size) > 255)
        return; // a word this long is no word of any table
    word.starts.push_back(static_cast<std::uint8_t>(word.text.size()));
    word.text.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

} // namespace

SKeywordLanguage KeywordLanguage(std::string_view keyword) {
    const CEvidence& evidence = Evidence();
    Scores scores{};
    SKeywordLanguage result;
    SWord word;
    word.Clear();
    bool afterApostrophe = false;
    const auto finishWord = [&](bool apostrophe) {
        // An elision ("l'", "dell'") is looked up as the tables write it, a possessive "'s" so.
        const Weights* elision =
            apostrophe && word.Length() > 0 ? evidence.Find(EKind::Word, word.text + "'") : nullptr;
        if (elision)
            AddWeights(scores, elision);
        else if (afterApostrophe && word.text == "s")
            AddWeights(scores, evidence.Find(EKind::Word, "'s"));
        else if (word.Length() > 0)
            AddWordEvidence(scores, evidence, word);
        afterApostrophe = apostrophe && word.Length() > 0;
        word.Clear();
    };
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(keyword.data());
    std::size_t at = 0;
    while (at < keyword.size()) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t size =
            utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(keyword.size() - at), &cp);
        if (size <= 0) {
            finishWord(false);
            ++at;
            continue;
        }
        at += static_cast<std::size_t>(size);
        if (IsLetter(cp)) {
            if (!IsLatinLetter(cp))
                return {EKeywordScript::Other, -1};
            result.script = EKeywordScript::Latin;
            Append(word, utf8proc_tolower(cp));
        } else if (IsMark(cp) && word.Length() > 0) {
            Append(word, cp);
        } else {
            finishWord(IsApostrophe(cp));
        }
    }
    finishWord(false);

    int best = -1, bestScore = 0, secondScore = 0;
    for (std::size_t language = 0; language < kKeywordLanguages; ++language) {
        if (scores[language] > bestScore) {
            secondScore = bestScore;
            bestScore = scores[language];
            best = static_cast<int>(language);
        } else if (scores[language] > secondScore) {
            secondScore = scores[language];
        }
    }
    if (result.script == EKeywordScript::Latin && bestScore >= kEnough &&
        bestScore - secondScore >= kMargin)
        result.language = best;
    return result;
}

const char* LanguageCode(int language) {
    return language >= 0 && static_cast<std::size_t>(language) < kKeywordLanguages
               ? kLanguageTables[language].code
               : "";
}

} // namespace tarvelo
