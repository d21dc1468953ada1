#include "service/src/text/Text.h"

#include "service/src/text/Unicode.h"
#include "service/src/text/UnicodeWords.h"

#include <algorithm>

namespace tarvelo {
namespace {

// ---- The rules of formats 1 and 2 ---------------------------------------------------------
// Inventories made before the Unicode rules hold keys and index words made by these tables
// (Latin-1, Latin Extended-A, basic Greek and Cyrillic capitals): they are read with them until
// an import converts them.

char32_t LegacyLower(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z')
        return cp + 32;
    if (cp < 0xC0)
        return cp;
    if (cp <= 0xDE)
        return cp == 0xD7 ? cp : cp + 32;
    if (cp >= 0x100 && cp <= 0x17F) {
        if (cp == 0x130)
            return 'i';
        if (cp == 0x178)
            return 0xFF;
        const bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
        if (cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F)
            return cp;
        if (oddUpper)
            return (cp % 2 == 1) ? cp + 1 : cp;
        return (cp % 2 == 0) ? cp + 1 : cp;
    }
    if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2)
        return cp + 32;
    if (cp >= 0x410 && cp <= 0x42F)
        return cp + 32;
    if (cp >= 0x400 && cp <= 0x40F)
        return cp + 80;
    return cp;
}

bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\v' || cp == '\f' || cp == '\r' ||
           cp == 0xA0 || cp == 0x2007 || cp == 0x202F || cp == 0x3000;
}

// Base letters of the lower-case Latin-1 and Latin Extended-A letters, nullptr when the code
// point is not one of them.
const char* LegacyAccentBase(char32_t cp) {
    static const char* const kLatin1[32] = {
        "a", "a", "a", "a", "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",  "i",
        "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "ss"};
    if (cp >= 0xE0 && cp <= 0xFF) {
        if (cp == 0xF7)
            return nullptr;
        if (cp == 0xFF)
            return "y";
        return kLatin1[cp - 0xE0];
    }
    if (cp == 0xDF)
        return "ss";
    struct Range {
        char32_t first, last;
        const char* base;
    };
    static const Range kExtendedA[] = {
        {0x100, 0x105, "a"}, {0x106, 0x10D, "c"},  {0x10E, 0x111, "d"}, {0x112, 0x11B, "e"},
        {0x11C, 0x123, "g"}, {0x124, 0x127, "h"},  {0x128, 0x131, "i"}, {0x132, 0x133, "ij"},
        {0x134, 0x135, "j"}, {0x136, 0x138, "k"},  {0x139, 0x142, "l"}, {0x143, 0x14B, "n"},
        {0x14C, 0x151, "o"}, {0x152, 0x153, "oe"}, {0x154, 0x159, "r"}, {0x15A, 0x161, "s"},
        {0x162, 0x167, "t"}, {0x168, 0x173, "u"},  {0x174, 0x175, "w"}, {0x176, 0x178, "y"},
        {0x179, 0x17E, "z"}, {0x17F, 0x17F, "s"},  {0x192, 0x192, "f"}};
    for (const Range& range : kExtendedA)
        if (cp >= range.first && cp <= range.last)
            return range.base;
    return nullptr;
}

bool IsApostrophe(char32_t cp) {
    return cp == '\'' || cp == 0x2019 || cp == 0x2018 || cp == 0x60;
}

bool IsWordChar(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') || cp == '+' || cp == '#' ||
               cp == '&';
    if (cp >= 0x80 && cp <= 0xBF)
        return cp == 0xAA || cp == 0xB5 || cp == 0xBA;
    if (cp == 0xD7 || cp == 0xF7)
        return false;
    if ((cp >= 0x2000 && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF || cp == 0xFFFD)
        return false;
    return true;
}

bool EndsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

char32_t AsciiLower(char32_t cp) {
    return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
}

// The words of a text as they are cut, each with its plural ending removed when stem is set.
class CWords {
public:
    explicit CWords(bool stem) : m_bStem(stem) {}
    void Add(char32_t cp) { AppendUtf8(m_strWord, cp); }
    void Add(const char* letters) { m_strWord += letters; }
    void End() {
        if (!m_strWord.empty())
            m_words.push_back(m_bStem ? PluralStem(m_strWord) : m_strWord);
        m_strWord.clear();
    }
    std::vector<std::string> Done() {
        End();
        return std::move(m_words);
    }

private:
    bool m_bStem;
    std::string m_strWord;
    std::vector<std::string> m_words;
};

std::string LegacyKeywordKey(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    bool pendingSpace = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (IsSpace(cp)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        AppendUtf8(out, LegacyLower(cp));
    }
    return out;
}

// Cuts folded text into words: apostrophes dropped, a letter that has a base (baseOf) taken as
// that base, split at every other character that is no word character.
std::vector<std::string> CutWords(const std::vector<char32_t>& folded,
                                  const char* (*baseOf)(char32_t), bool stem) {
    CWords words(stem);
    for (const char32_t cp : folded) {
        if (IsApostrophe(cp))
            continue;
        if (const char* base = baseOf(cp))
            words.Add(base);
        else if (IsWordChar(cp))
            words.Add(cp);
        else
            words.End();
    }
    return words.Done();
}

std::vector<std::string> LegacyMatchWords(const std::string& utf8, bool stem) {
    std::vector<char32_t> text = CodePoints(utf8);
    for (char32_t& cp : text)
        cp = LegacyLower(cp);
    return CutWords(text, &LegacyAccentBase, stem);
}

// ---- The Unicode rules (format 3), by utf8proc --------------------------------------------

constexpr char32_t kSigma = 0x3C3, kFinalSigma = 0x3C2;

// A sigma that ends a word (a letter before it, none after) is written as final sigma, so
// "ΟΔΟΣ" and "οδος" have one key.
bool IsFinalSigma(const std::vector<char32_t>& text, std::size_t i) {
    return text[i] == kSigma && i > 0 && IsLetter(text[i - 1]) &&
           (i + 1 == text.size() || !IsLetter(text[i + 1]));
}

std::string AsciiKeywordKey(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const char ch : text) {
        if (IsSpace(static_cast<unsigned char>(ch))) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        out += static_cast<char>(AsciiLower(static_cast<unsigned char>(ch)));
    }
    return out;
}

std::vector<std::string> Words(const std::string& utf8, ETextRules rules, bool stem) {
    if (rules == ETextRules::Legacy)
        return LegacyMatchWords(utf8, stem);
    if (rules == ETextRules::Variants) {
        std::vector<std::string> typed;
        for (SWord& word : UnicodeWords(utf8, EWordsOf::Keyword))
            typed.push_back(std::move(word.typed));
        return typed;
    }
    std::vector<char32_t> text;
    if (IsAscii(utf8) || !Normalized(utf8, kMatchForm, text)) {
        text = CodePoints(utf8);
        for (char32_t& cp : text)
            cp = AsciiLower(cp);
    }
    return CutWords(text, &UndecomposedBase, stem);
}

// The endings PluralStem removes, with what it writes in their place.
struct SPluralEnding {
    const char* ending;
    const char* stem;
};
constexpr SPluralEnding kPluralEndings[] = {{"ies", "y"}, {"es", ""}, {"s", ""}};

} // namespace

bool IsValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t cp = NextCodePoint(text, i);
        if (cp == 0xFFFD) {
            // A real U+FFFD is three bytes long; a malformed sequence advances one byte.
            if (i - at != 3)
                return false;
        }
    }
    return true;
}

std::string KeywordKey(const std::string& utf8, ETextRules rules) {
    if (rules == ETextRules::Legacy)
        return LegacyKeywordKey(utf8);
    if (IsAscii(utf8))
        return AsciiKeywordKey(utf8);
    std::vector<char32_t> text;
    const bool normalized = rules == ETextRules::Variants
                                ? Normalized(PresentationFolded(utf8), kCanonicalForm, text)
                                : Normalized(utf8, kKeyForm, text);
    if (!normalized)
        return AsciiKeywordKey(utf8);
    bool lowered = false, marks = false;
    for (char32_t& cp : text) {
        const auto lower =
            static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
        lowered |= lower != cp;
        cp = lower;
        marks |= utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->combining_class != 0;
    }
    // A capital with no composed form can have a small letter with one: "Y" and a ring above
    // stay two characters, "y" and the ring compose to "ẙ". Composed again, a key is its own key.
    if (lowered && marks) {
        std::string small;
        for (const char32_t cp : text)
            AppendUtf8(small, cp);
        Normalized(small, rules == ETextRules::Variants ? kCanonicalForm : kKeyForm, text);
    }
    std::string out;
    out.reserve(utf8.size());
    bool pendingSpace = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsSpace(text[i])) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        AppendUtf8(out, IsFinalSigma(text, i) ? kFinalSigma : text[i]);
    }
    return out;
}

std::string PluralStem(const std::string& word) {
    if (word.size() <= 3)
        return word;
    if (EndsWith(word, "ies") && word.size() > 4)
        return word.substr(0, word.size() - 3) + "y";
    if (EndsWith(word, "sses"))
        return word.substr(0, word.size() - 2);
    if (EndsWith(word, "xes") || EndsWith(word, "zes") || EndsWith(word, "ches") ||
        EndsWith(word, "shes"))
        return word.substr(0, word.size() - 2);
    if (EndsWith(word, "s") && !EndsWith(word, "ss") && !EndsWith(word, "us") &&
        !EndsWith(word, "is"))
        return word.substr(0, word.size() - 1);
    return word;
}

SBeginning BeginningForms(const std::string& beginning) {
    SBeginning forms;
    for (const SPluralEnding& plural : kPluralEndings) {
        const std::string ending = plural.ending;
        // A word whose stored form the prefix misses ends in a plural ending that the beginning
        // reaches into: the beginning is its start and the ending's first k letters.
        for (std::size_t k = 1; k <= ending.size(); ++k) {
            if (!EndsWith(beginning, ending.substr(0, k).c_str()))
                continue;
            const std::string start = beginning.substr(0, beginning.size() - k);
            const std::string stored = start + plural.stem;
            if (PluralStem(start + ending) == stored &&
                stored.compare(0, beginning.size(), beginning) != 0 &&
                std::find(forms.otherForms.begin(), forms.otherForms.end(), stored) ==
                    forms.otherForms.end())
                forms.otherForms.push_back(stored);
        }
        // A beginning that ends in this ending's replacement may itself be the stored form of a
        // word that does not begin so: "movy" is that of "movies".
        const std::string stem = plural.stem;
        if (!stem.empty() && EndsWith(beginning, stem.c_str())) {
            const std::string start = beginning.substr(0, beginning.size() - stem.size());
            if (PluralStem(start + ending) == beginning)
                forms.exact = false;
        }
    }
    return forms;
}

std::vector<std::string> MatchWords(const std::string& utf8, ETextRules rules) {
    return Words(utf8, rules, true);
}

std::vector<std::string> WordsAsTyped(const std::string& utf8, ETextRules rules) {
    return Words(utf8, rules, false);
}

std::string FtsQuery(const std::string& termUtf8, ETextRules rules) {
    std::vector<std::string> words = MatchWords(termUtf8, rules);
    std::vector<std::string> unique;
    for (std::string& word : words)
        if (std::find(unique.begin(), unique.end(), word) == unique.end())
            unique.push_back(std::move(word));
    std::string query;
    for (const std::string& word : unique) {
        if (!query.empty())
            query += ' ';
        AppendFtsString(query, word);
    }
    return query;
}

void AppendFtsString(std::string& out, const std::string& word) {
    out += '"';
    for (const char ch : word) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

std::string GroupDigits(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string AsciiLower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch + 32);
    return s;
}

} // namespace tarvelo
