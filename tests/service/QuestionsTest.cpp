// Questions among keywords in five languages, and walks over a term's questions.

#include "service/src/text/Questions.h"
#include "tests/service/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// Checks which keywords IsQuestion takes for questions, and that walks limited to questions agree
// with it. One table of keywords in five languages feeds two tests: the verdicts themselves, and
// the rule that a question holds a word of QuestionIndexWords, without which a walk narrowed by
// the index would miss it. The walk tests build an inventory in a scratch folder, open it
// read-only and collect the visited rows as text through Walked. One uses nine rows with known
// counts; the other uses random keywords and takes a plain walk filtered by IsQuestion as the
// expected result.
struct SQuestionCase {
    const char* keyword;
    bool question;
};

// The language only labels a failure. IsQuestion gets the keyword alone, so the words of all five
// languages are in force for each case.
struct SLanguageCases {
    const char* language;
    std::vector<SQuestionCase> cases;
};

// Many cases come in pairs that differ in position or accents: "can dogs eat grapes" is a question
// while "coffee can" is not, and "café cómo hacerlo" is one while "cafe como en casa" is not. A
// question word standing alone, as in "how", does not count. When a rule changes, add both sides
// of the pair.
const SLanguageCases kCases[] = {
    {"en",
     {{"how to make cold brew", true},
      {"coffee maker how to clean", true},
      {"What is a latte?", true},
      {"why is my coffee bitter", true},
      {"where to buy coffee beans", true},
      {"iphone vs samsung", true},
      {"can dogs eat grapes", true},
      {"is coffee bad for you", true},
      {"does decaf have caffeine", true},
      {"should i drink coffee", true},
      {"can opener", false},
      {"coffee can", false},
      {"trash can lid", false},
      {"this is us", false},
      {"how", false},
      {"coffee maker", false},
      {"do", false}}},
    {"ru",
     {{"как варить кофе", true},
      {"кофе что это", true},
      {"почему кофе горчит", true},
      {"где купить кофемашину", true},
      {"сколько кофеина в кофе", true},
      {"какой кофе лучше", true},
      {"какои кофе лучше", false}, // not a word: "й" without its mark is another letter
      {"можно ли пить кофе", true},
      {"кофе можно беременным", false},
      {"чем заменить кофе", true},
      {"кофе в зернах", false},
      {"кофемашина купить", false}}},
    {"de",
     {{"wie macht man kaffee", true},
      {"kaffee wie lange haltbar", true},
      {"warum ist kaffee bitter", true},
      {"wo kaffee kaufen", true},
      {"welche kaffeemaschine", true},
      {"was ist espresso", true},
      {"kaffee was", false},
      {"ist kaffee gesund", true},
      {"kaffee ist fertig", false},
      {"können hunde kaffee trinken", true},
      {"konnen hunde kaffee trinken", true},
      {"kaffeemaschine günstig", false}}},
    {"fr",
     {{"comment faire un café", true},
      {"café comment", false},
      {"pourquoi le café", true},
      {"café pourquoi pas", true},
      {"où acheter du café", true},
      {"ou acheter du café", true},
      {"thé ou café", false},
      {"quel café choisir", true},
      {"qu'est-ce que le café", true},
      {"est-ce que le café fait grossir", true},
      {"café qui fait maigrir", false},
      {"combien de café par jour", true},
      {"machine à café", false}}},
    {"es",
     {{"cómo hacer café", true},
      {"café cómo hacerlo", true},
      {"como hacer cafe", true},
      {"cafe como en casa", false},
      {"qué es el café", true},
      {"que es el cafe", true},
      {"lo que el cafe", false},
      {"por qué el café", true},
      {"cafe por que", false},
      {"dónde comprar café", true},
      {"donde comprar cafe", true},
      {"cafeteria donde comer", false},
      {"cuánto café al día", true},
      {"cafe con leche", false}}},
};

// A table of keywords that are questions and that are not, a language at a time.
TEST(Questions, ByTheirWordsInFiveLanguages) {
    for (const SLanguageCases& language : kCases)
        for (const SQuestionCase& c : language.cases)
            EXPECT_EQ(IsQuestion(c.keyword), c.question) << language.language << ": " << c.keyword;
}

// Every question holds one of the words the index narrows a walk by.
TEST(Questions, HoldOneOfTheIndexWords) {
    const std::vector<std::string>& words = QuestionIndexWords();
    for (const SLanguageCases& language : kCases)
        for (const SQuestionCase& c : language.cases) {
            // Holding an index word is necessary for a question, not sufficient, so the other
            // keywords are free to hold one or not.
            if (!c.question)
                continue;
            bool holds = false;
            // The typed form of each word is compared, so an index word must be listed in every
            // spelling a question may use, such as "können" and "konnen".
            for (const SWord& word : UnicodeWords(c.keyword, EWordsOf::Term))
                holds = holds || std::find(words.begin(), words.end(), word.typed) != words.end();
            EXPECT_TRUE(holds) << c.keyword;
        }
}

// Runs one walk and returns each visited row as keyword, space, count, for example "why coffee
// 300". Rows are kept in the order visited, so comparing the result with a list checks order as
// well as content. The walk's own summary goes to the last argument when one is given.
std::vector<std::string> Walked(CInventory& inventory, const std::string& term,
                                const SWalkFilter& filter, std::size_t maxRows,
                                SMatchWalk* walk = nullptr) {
    std::vector<std::string> seen;
    const SMatchWalk done = inventory.WalkMatches(term, filter, maxRows, [&](const SMatch& m) {
        seen.push_back(m.keyword + " " + std::to_string(m.count));
    });
    if (walk)
        *walk = done;
    return seen;
}

// A walk over questions visits and counts only the questions among the term's matches, best
// first, within the counts asked for; maxRows counts questions.
TEST(Questions, WalkVisitsOnlyQuestions) {
    CScratch scratch;
    // Counts fall in steps of 100, so each row's place in a walk is known. Two coffee rows with
    // another word are no questions (700 and 400), and "how to make tea" is a question without the
    // term.
    const std::string db = MakeInventory(scratch, {{"coffee", 900},
                                                   {"how to make coffee", 800},
                                                   {"coffee can", 700},
                                                   {"can coffee go bad", 600},
                                                   {"coffee how", 500},
                                                   {"coffee maker", 400},
                                                   {"why coffee", 300},
                                                   {"how to make tea", 200},
                                                   {"what is coffee", 100}});
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    SWalkFilter questions;
    questions.questionsOnly = true;
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(Walked(inventory, "coffee", questions, kAll),
              (std::vector<std::string>{"how to make coffee 800", "can coffee go bad 600",
                                        "coffee how 500", "why coffee 300", "what is coffee 100"}));
    SMatchWalk walk;
    // The two best matches are "coffee" at 900 and "how to make coffee" at 800. Were the limit
    // counted in matches, only one question would come back; two show that it counts questions.
    EXPECT_EQ(Walked(inventory, "coffee", questions, 2, &walk),
              (std::vector<std::string>{"how to make coffee 800", "can coffee go bad 600"}));
    EXPECT_EQ(walk.rows, 2u);
    // Questions of 500, 300 and 100 remain beyond the limit.
    EXPECT_TRUE(walk.more);
    // Both bounds are the counts of actual rows, 600 and 300, and both rows are expected, so the
    // bounds are inclusive.
    questions.minCount = 300;
    questions.maxCount = 600;
    EXPECT_EQ(
        Walked(inventory, "coffee", questions, kAll, &walk),
        (std::vector<std::string>{"can coffee go bad 600", "coffee how 500", "why coffee 300"}));
    // The question with count 100 lies below the minimum, so it does not count as more to come.
    EXPECT_FALSE(walk.more);
    // The filter still carries both bounds, so the row of 800 is out by its count as well as by
    // the excluded word.
    EXPECT_EQ(
        Walked(inventory, "coffee -make", questions, kAll),
        (std::vector<std::string>{"can coffee go bad 600", "coffee how 500", "why coffee 300"}));
    // The only match is "coffee maker", which is no question, so the walk visits nothing.
    EXPECT_EQ(Walked(inventory, "maker", questions, kAll), std::vector<std::string>());
}

// The index narrows a walk over questions to keywords with a question word: what it visits
// is what IsQuestion keeps of the plain walk, over random keywords of question words in
// every position, accented and not, in five languages.
TEST(Questions, NarrowedWalkKeepsEveryQuestion) {
    const std::vector<std::string> vocabulary = {
        "coffee", "кофе",      "how",    "can",   "is",   "what",   "как",     "какой",
        "можно",  "ли",        "wie",    "was",   "ist",  "können", "comment", "où",
        "ou",     "qu'est-ce", "cómo",   "como",  "por",  "qué",    "que",     "beans",
        "maker",  "зерно",     "kaufen", "faire", "hacer"};
    // A fixed seed and plain remainders, with no library distribution, give the same keywords on
    // every platform, so a failure can be repeated.
    std::mt19937 random(11);
    std::set<std::string> keywords;
    // The set drops duplicates, so the loop runs until there are 2000 different keywords.
    while (keywords.size() < 2000) {
        std::string keyword = random() % 2 ? "coffee" : "кофе";
        // The word drawn at step "at" goes in front, the others at the end. With length 3, at 1
        // and the words how, can, is, the keyword grows from "coffee how" to "can coffee how" to
        // "can coffee how is". When "at" is not below the length, nothing goes in front.
        const std::size_t at = random() % 3, length = 1 + random() % 4;
        for (std::size_t k = 0; k < length; ++k) {
            const std::string& word = vocabulary[random() % vocabulary.size()];
            keyword = k == at ? word + " " + keyword : keyword + " " + word;
        }
        keywords.insert(keyword);
    }
    Rows rows;
    // Each keyword gets a count of its own, from 100000 down to 98001, so no ties can make the
    // order of the two walks differ.
    long long count = 100000;
    for (const std::string& keyword : keywords)
        rows.emplace_back(keyword, count--);
    CScratch scratch;
    CInventory inventory(MakeInventory(scratch, rows), CInventory::EMode::ReadOnly);
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    SWalkFilter questions;
    questions.questionsOnly = true;
    for (const char* term : {"coffee", "кофе", "beans", "coffee -maker"}) {
        std::vector<std::string> expected;
        // The row ends in a space and its count, and the keyword has spaces too, so the cut is at
        // the last space.
        for (const std::string& row : Walked(inventory, term, {}, kAll))
            if (IsQuestion(row.substr(0, row.rfind(' '))))
                expected.push_back(row);
        // Guards against two empty or tiny lists agreeing by chance.
        EXPECT_GT(expected.size(), 10u) << term;
        EXPECT_EQ(Walked(inventory, term, questions, kAll), expected) << term;
    }
}

} // namespace
