/*
 * Turns a keyword or term into its list of words, each in two spellings, with accents kept and
 * with accents folded. UnicodeWords cuts the text by character class, normalizes each piece and
 * cuts it again, then hands the results to a CWordList, which takes runs of spaceless scripts
 * apart. The folded spelling is made from the accented one by TypedForm. Words keep the text's
 * order and its duplicates, save that single characters come last.
 */
#include "service/src/text/UnicodeWords.h"

#include "service/src/text/Unicode.h"

namespace tarvelo {
namespace {

enum class EClass { Word, Dropped, Separator };

bool IsApostrophe(char32_t cp) {
    return cp == '\'' || cp == 0x60 || cp == 0x2018 || cp == 0x2019;
}

// Letters, marks and numbers make words, with "+", "#" and "&" ("c++", "c#", "at&t");
// apostrophes and format characters (soft hyphens, joiners) are dropped; the rest separates.
EClass ClassOf(char32_t cp) {
    // Settled before the category lookup, which would make "+", "#" and "&" separators: Unicode
    // counts them as symbols and punctuation.
    if (cp < 0x80) {
        const bool word = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
                          (cp >= '0' && cp <= '9') || cp == '+' || cp == '#' || cp == '&';
        return word ? EClass::Word : IsApostrophe(cp) ? EClass::Dropped : EClass::Separator;
    }
    if (IsApostrophe(cp))
        return EClass::Dropped;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return EClass::Word;
    case UTF8PROC_CATEGORY_CF:
        return EClass::Dropped;
    default:
        // U+FFFD, which malformed bytes decode to, is a symbol by category, so such bytes cut
        // words as a space does.
        return EClass::Separator;
    }
}

// Cuts code points into words by their classes.
std::vector<std::u32string> Cut(const std::vector<char32_t>& text) {
    // The last entry is the word being built and the only one that may be empty: in "a, b" the
    // comma opens a new word and the space finds it still empty.
    std::vector<std::u32string> words(1);
    for (const char32_t cp : text) {
        switch (ClassOf(cp)) {
        case EClass::Word:
            words.back() += cp;
            break;
        case EClass::Dropped:
            break;
        case EClass::Separator:
            if (!words.back().empty())
                words.emplace_back();
            break;
        }
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (const char32_t cp : text)
        AppendUtf8(out, cp);
    return out;
}

} // namespace

std::string TypedForm(const std::string& written) {
    std::vector<char32_t> folded;
    // ASCII comes back unchanged, capitals too, so the caller must have folded its case already.
    if (IsAscii(written) || !Normalized(written, kMatchForm, folded))
        return written;
    std::string out;
    for (const char32_t cp : folded) {
        if (const char* base = UndecomposedBase(cp))
            out += base;
        else if (ClassOf(cp) == EClass::Word)
            AppendUtf8(out, cp);
    }
    return out;
}

namespace {

// Collects words in order through Add; Done moves the lists out, so it comes last and once.
class CWordList {
public:
    explicit CWordList(EWordsOf of) : m_of(of) {}

    void Add(const std::u32string& written) {
        std::size_t start = 0;
        while (start < written.size()) {
            const bool spaceless = IsSpacelessScript(written[start]);
            std::size_t end = start + 1;
            // Runs end where the kind of script changes: "東京abc" gives "東京", cut into pairs, and
            // "abc", kept whole.
            while (end < written.size() && IsSpacelessScript(written[end]) == spaceless)
                ++end;
            const std::u32string part = written.substr(start, end - start);
            spaceless ? AddPairs(part) : AddWord(part);
            start = end;
        }
    }

    std::vector<SWord> Done() {
        for (SWord& single : m_singles)
            m_words.push_back(std::move(single));
        return std::move(m_words);
    }

private:
    void AddWord(const std::u32string& written) {
        SWord word{Utf8(written), {}};
        word.typed = TypedForm(word.written);
        if (!word.typed.empty())
            m_words.push_back(std::move(word));
    }

    // A run without spaces: its pairs of characters, or the character of a run of one.
    void AddPairs(const std::u32string& run) {
        // A lone character goes among the ordinary words, for a term as for a keyword, and is not
        // repeated among the singles.
        if (run.size() == 1) {
            AddWord(run);
            return;
        }
        // "東京大阪" gives "東京", "京大" and "大阪".
        for (std::size_t k = 0; k + 1 < run.size(); ++k)
            AddWord(run.substr(k, 2));
        if (m_of == EWordsOf::Keyword)
            for (const char32_t cp : run) {
                SWord single{Utf8(std::u32string(1, cp)), {}};
                single.typed = TypedForm(single.written);
                if (!single.typed.empty())
                    m_singles.push_back(std::move(single));
            }
    }

    EWordsOf m_of;
    std::vector<SWord> m_words, m_singles;
};

// Marks are not stripped here, since stemmers need the accents.
constexpr utf8proc_option_t kWrittenForm =
    static_cast<utf8proc_option_t>(kKeyForm | UTF8PROC_CASEFOLD);

} // namespace

std::vector<SWord> UnicodeWords(const std::string& utf8, EWordsOf of) {
    CWordList words(of);
    if (IsAscii(utf8)) {
        std::vector<char32_t> text(utf8.begin(), utf8.end());
        for (char32_t& cp : text)
            cp = cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
        for (const std::u32string& word : Cut(text))
            words.Add(word);
        return words.Done();
    }
    // Cut where the text itself separates ("nike™", "10²" stay what they are), then each
    // piece in its written form, whose compatibility forms may separate again ("1½" is "11⁄2").
    for (const std::u32string& piece : Cut(CodePoints(utf8))) {
        std::vector<char32_t> written;
        // A piece that cannot be normalized is kept as it was cut, not lost.
        if (!Normalized(Utf8(piece), kWrittenForm, written))
            written.assign(piece.begin(), piece.end());
        // For "1½" this second cut gives "11" and "2". Without the first cut, "nike™" would become
        // "niketm".
        for (const std::u32string& word : Cut(written))
            words.Add(word);
    }
    return words.Done();
}

} // namespace tarvelo
