// The question words, one row a language, read into a map from a word to the entries it
// starts when first asked for.

#include "service/src/text/Questions.h"

#include "service/src/text/UnicodeWords.h"

#include <algorithm>
#include <unordered_map>

namespace tarvelo {
namespace {

// Entries are parted by spaces; the words of an entry of several words by "_".
struct SQuestionWords {
    const char* anywhere; // words that ask wherever they stand
    const char* first;    // words that ask only as the keyword's first word
    const char* opening;  // words that ask only as the first of three words or more
};

const SQuestionWords kQuestionWords[] = {
    // English
    {"how what why when where who whom whose which vs versus", "",
     "can is does do are should could would did was were has"},
    // Russian: the forms of какой and чей, with е for ё as people type it
    {"как что почему где когда кто какой какая какое какие каких каким какую каком какого "
     "какому сколько зачем чем куда откуда отчего чей чья чьё чье чьи ли",
     "можно", ""},
    // German, with the forms typed without umlauts
    {"wie warum wieso weshalb wo woher wohin womit wann wer wen wem wessen welche welcher "
     "welches welchen welchem",
     "was", "ist sind kann kannst können konnen darf soll sollte muss gibt hat wird"},
    // French: qu'est-ce is one word, "quest", before "ce"
    {"pourquoi quand où quel quelle quels quelles combien lequel laquelle est_ce quest_ce",
     "comment qui que ou", "peut faut"},
    // Spanish
    {"cómo qué por_qué dónde cuándo quién quiénes cuál cuáles cuánto cuánta cuántos cuántas",
     "como que por_que donde cuando quien quienes cual cuales cuanto cuanta cuantos cuantas",
     "puedo puede"},
};

// Narrower rules come later: a word two languages list keeps the narrower.
enum class EWhere { Anywhere, First, Opening };

struct SEntry {
    std::vector<std::string> words; // as written (case folded, accents kept)
    EWhere where;
};

using EntryMap = std::unordered_map<std::string, std::vector<SEntry>>;

// An entry's words as a keyword's words are written (UnicodeWords.h).
std::vector<std::string> EntryWords(const std::string& entry) {
    std::string text = entry;
    std::replace(text.begin(), text.end(), '_', ' ');
    std::vector<std::string> words;
    for (const SWord& word : UnicodeWords(text, EWordsOf::Term))
        words.push_back(word.written);
    return words;
}

void AddEntries(EntryMap& map, const char* list, EWhere where) {
    std::size_t start = 0;
    const std::string text = list;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        end = end == std::string::npos ? text.size() : end;
        SEntry entry{EntryWords(text.substr(start, end - start)), where};
        start = end + 1;
        if (entry.words.empty())
            continue;
        std::vector<SEntry>& entries = map[entry.words.front()];
        const auto same = std::find_if(entries.begin(), entries.end(),
                                       [&](const SEntry& e) { return e.words == entry.words; });
        if (same == entries.end())
            entries.push_back(std::move(entry));
        else
            same->where = std::max(same->where, where);
    }
}

const EntryMap& Entries() {
    static const EntryMap map = [] {
        EntryMap made;
        for (const SQuestionWords& language : kQuestionWords) {
            AddEntries(made, language.anywhere, EWhere::Anywhere);
            AddEntries(made, language.first, EWhere::First);
            AddEntries(made, language.opening, EWhere::Opening);
        }
        return made;
    }();
    return map;
}

// Whether an entry stands at words[at] and asks there: a keyword holds more than the entry,
// and where it asks only first, at least one word more (two for an opening word).
bool Asks(const SEntry& entry, const std::vector<std::string>& words, std::size_t at) {
    const std::size_t more = entry.where == EWhere::Opening ? 2 : 1;
    if ((entry.where != EWhere::Anywhere && at != 0) || words.size() < entry.words.size() + more ||
        at + entry.words.size() > words.size())
        return false;
    return std::equal(entry.words.begin(), entry.words.end(), words.begin() + at);
}

} // namespace

bool IsQuestion(const std::string& keywordUtf8) {
    std::vector<std::string> words;
    for (const SWord& word : UnicodeWords(keywordUtf8, EWordsOf::Term))
        words.push_back(word.written);
    for (std::size_t at = 0; at < words.size(); ++at) {
        const auto entries = Entries().find(words[at]);
        if (entries == Entries().end())
            continue;
        for (const SEntry& entry : entries->second)
            if (Asks(entry, words, at))
                return true;
    }
    return false;
}

const std::vector<std::string>& QuestionIndexWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> made;
        for (const auto& [first, entries] : Entries()) {
            const std::vector<SWord> typed = UnicodeWords(first, EWordsOf::Term);
            if (!typed.empty() &&
                std::find(made.begin(), made.end(), typed.front().typed) == made.end())
                made.push_back(typed.front().typed);
        }
        std::sort(made.begin(), made.end());
        return made;
    }();
    return words;
}

} // namespace tarvelo
