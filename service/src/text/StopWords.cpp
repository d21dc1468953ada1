// The stop word lists, one a language, read into sets of typed forms when first asked for.

#include "service/src/text/StopWords.h"

#include "service/src/text/Variants.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tarvelo {
namespace {

// Decides whether a single word is a stop word. IsStopWord first asks which language the word's
// script settles: if there is one, that list alone is consulted, otherwise the lists of the
// caller's Latin-script languages are tried in turn. Both paths end in InList, which looks the
// typed form up in sets built once from the table below and shared, read-only, by all later calls.
struct SStopList {
    const char* language;
    const char* words; // parted by spaces, as the language writes them
};

// The codes are the lookup keys, so they must be spelled exactly as ScriptLanguage and the
// caller's latinLanguages spell them; a list under another spelling is never found.
const SStopList kStopLists[] = {
    {"en", "a an the and or but nor of to in on at by for from with without into onto about "
           "as than then so if it its is are was were be been am do does did has have had i me "
           "my we our you your he him his she her they them their this that these those there "
           "here not no yes all any some very too also just up out off over under near vs how what "
           "why when where who whom which whose"},
    {"ru", "и в во на с со к ко по о об от до из у за для без под над при про через а но "
           "или либо же ли бы не ни то это этот эта эти тот та те я мы ты вы он она оно они "
           "его её ее их мой моя мое моё наш ваш свой так как что чтобы да нет уже еще ещё "
           "только даже был была было были быть есть где когда кто почему зачем"},
    {"de", "der die das den dem des ein eine einer eines einem einen und oder aber mit ohne "
           "für von vom zu zum zur in im an am auf aus bei nach über unter vor durch gegen um "
           "ist sind war bin bist hat haben nicht kein keine ich du er sie es wir ihr mein "
           "dein sein auch so als wie noch nur sehr was wo wann wer warum"},
    {"fr", "le la les l un une des du de d et ou mais donc car ni à a au aux en dans sur "
           "sous par pour avec sans chez entre vers ce cet cette ces se sa son ses mon ma mes "
           "ton ta tes notre votre leur leurs je tu il elle on nous vous ils elles ne pas plus "
           "que qui y est sont être avoir comment quand où pourquoi"},
    {"es", "el la los las lo un una unos unas y e o u pero ni de del al a en con sin por "
           "para sobre entre hasta desde hacia tras se su sus mi mis tu tus nuestro nuestra "
           "yo él ella ello nosotros ellos ellas usted no sí si muy más que es son ser "
           "como cómo qué dónde cuándo quién"},
    {"it", "il lo la i gli le un uno una e ed o ma di del della dei delle da dal dalla a al "
           "alla ai in nel nella con su sul per tra fra che non è sono"},
    {"pt", "o a os as um uma uns umas e ou mas de do da dos das em no na nos nas por pelo "
           "pela para com sem ao à que não é são"},
    {"nl", "de het een en of maar van in op aan met voor door bij naar uit om te tot over "
           "onder die dat dit deze niet geen is zijn"},
};

using WordSet = std::unordered_set<std::string>;

// Each list as typed forms (marks folded, as the keyword's words are compared).
const std::unordered_map<std::string, WordSet>& StopSets() {
    // A function-local static is initialized once even when several threads arrive together, and
    // the map is const afterwards, so lookups need no lock.
    static const std::unordered_map<std::string, WordSet> sets = [] {
        std::unordered_map<std::string, WordSet> made;
        for (const SStopList& list : kStopLists) {
            WordSet& set = made[list.language];
            // The lists go through the same word cutter as other text, so both sides of a lookup
            // are folded alike. Spellings that differ in marks alone, such as French "ou" and
            // "où", become one entry.
            for (const SWord& word : UnicodeWords(list.words, EWordsOf::Term))
                set.insert(word.typed);
        }
        return made;
    }();
    return sets;
}

bool InList(const std::string& language, const std::string& typed) {
    // Uses find because the map is const and operator[] would insert; a language without a list
    // simply has no stop words.
    const auto list = StopSets().find(language);
    return list != StopSets().end() && list->second.count(typed) > 0;
}

} // namespace

bool IsStopWord(const SWord& word, const std::vector<std::string>& latinLanguages) {
    const std::string script = ScriptLanguage(word.written);
    if (!script.empty())
        return InList(script, word.typed);
    // One matching language is enough: "die" is a stop word for {"en", "de"} through the German
    // list, but not for {"en"}. With no languages the answer is false.
    return std::any_of(latinLanguages.begin(), latinLanguages.end(),
                       [&](const std::string& language) { return InList(language, word.typed); });
}

} // namespace tarvelo
