// Groups of a term's matches against a count by brute force over a generated inventory: its
// keywords are random words of a small vocabulary whose close variants are known, so that
// the expected groups are counted without the code under test.

#include "service/src/inventory/Groups.h"
#include "tests/service/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// The vocabulary: each row is the forms of one word, close variants of each other. The term
// words come first; rows marked stop are the language's stop words, never groups.
struct SWordClass {
    std::vector<std::string> forms;
    bool stop = false;
};
const std::vector<SWordClass> kVocabulary = {
    {{"coffee", "coffees"}},
    {{"tea", "teas"}},
    {{"maker", "makers"}},
    {{"shop", "shops"}},
    {{"bean", "beans"}},
    {{"table", "tables"}},
    {{"grinder", "grinders"}},
    {{"cup", "cups"}},
    {{"machine", "machines"}},
    {{"café", "cafe"}},
    {{"cold"}},
    {{"2024"}},
    {{"кружка", "кружки"}},
    {{"for"}, true},
    {{"the"}, true},
    {{"with"}, true},
    {{"near"}, true},
    {{"для"}, true},
    {{"x"}, true}, // one character: never a group either
};

struct SKeyword {
    std::string text;
    long long count;
    std::vector<std::pair<std::size_t, std::string>> words; // (class, form)
};

std::vector<SKeyword> Generate(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<SKeyword> keywords;
    std::set<std::string> seen;
    while (keywords.size() < n) {
        SKeyword keyword;
        const std::size_t length = 1 + random() % 4;
        for (std::size_t k = 0; k < length; ++k) {
            // Half the words are the terms', so that most keywords match one.
            const std::size_t cls = random() % 2 ? random() % 2 : random() % kVocabulary.size();
            const auto& forms = kVocabulary[cls].forms;
            keyword.words.emplace_back(cls, forms[random() % forms.size()]);
            keyword.text += (k ? " " : "") + keyword.words.back().second;
        }
        keyword.count = 1 + static_cast<long long>(random() % 5000);
        if (seen.insert(keyword.text).second)
            keywords.push_back(std::move(keyword));
    }
    return keywords;
}

bool Holds(const SKeyword& keyword, std::size_t cls) {
    return std::any_of(keyword.words.begin(), keyword.words.end(),
                       [&](const auto& word) { return word.first == cls; });
}

// The groups of the keywords that hold every class of the term, counted directly.
struct SExpected {
    std::vector<SGroup> groups; // in the order of Top
    std::map<std::size_t, std::size_t> rankOfClass;
    std::vector<const SKeyword*> matches;
};

SExpected BruteForce(const std::vector<SKeyword>& keywords, const std::set<std::size_t>& term) {
    SExpected expected;
    std::map<std::size_t, SGroup> groups;
    std::map<std::size_t, std::map<std::string, std::size_t>> formKeywords;
    for (const SKeyword& keyword : keywords) {
        if (!std::all_of(term.begin(), term.end(),
                         [&](std::size_t c) { return Holds(keyword, c); }))
            continue;
        expected.matches.push_back(&keyword);
        std::set<std::size_t> classes;
        std::set<std::pair<std::size_t, std::string>> forms;
        for (const auto& [cls, form] : keyword.words)
            if (!term.count(cls) && !kVocabulary[cls].stop) {
                classes.insert(cls);
                forms.emplace(cls, form);
            }
        for (const std::size_t cls : classes) {
            ++groups[cls].keywords;
            groups[cls].count += keyword.count;
        }
        for (const auto& [cls, form] : forms)
            ++formKeywords[cls][form];
    }
    std::vector<std::pair<SGroup, std::size_t>> ranked;
    for (auto& [cls, group] : groups) {
        std::size_t best = 0;
        for (const auto& [form, uses] : formKeywords[cls]) // forms in byte order
            if (uses > best) {
                best = uses;
                group.word = form;
            }
        ranked.emplace_back(group, cls);
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first.keywords != b.first.keywords)
            return a.first.keywords > b.first.keywords;
        if (a.first.count != b.first.count)
            return a.first.count > b.first.count;
        return a.first.word < b.first.word;
    });
    for (const auto& [group, cls] : ranked) {
        expected.rankOfClass[cls] = expected.groups.size();
        expected.groups.push_back(group);
    }
    return expected;
}

std::string Describe(const std::vector<SGroup>& groups) {
    std::string text;
    for (const SGroup& group : groups)
        text += group.word + " " + std::to_string(group.keywords) + " " +
                std::to_string(group.count) + "\n";
    return text;
}

std::string MakeGenerated(const CScratch& scratch, const std::vector<SKeyword>& keywords) {
    std::string tsv = "Keyword\tCount\n";
    for (const SKeyword& keyword : keywords)
        tsv += keyword.text + "\t" + std::to_string(keyword.count) + "\n";
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    options.languages = {"en"};
    ImportFiles(scratch.Path("generated.db"), {scratch.Write("generated.tsv", tsv)}, options,
                nullptr);
    return scratch.Path("generated.db");
}

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// Every group with its keywords and summed count, and the group each keyword is shown under,
// for terms of one word, of a word's other form, of two words and of a word in Cyrillic.
TEST(Groups, MatchACountByBruteForce) {
    CScratch scratch;
    const std::vector<SKeyword> keywords = Generate(3000, 7);
    const std::string db = MakeGenerated(scratch, keywords);
    const struct {
        std::string term;
        std::set<std::size_t> classes;
    } terms[] = {
        {"coffee", {0}}, {"teas", {1}}, {"coffee maker", {0, 2}}, {"кружки", {12}}, {"cup", {7}},
    };
    for (const auto& [term, classes] : terms) {
        SCOPED_TRACE(term);
        const SExpected expected = BruteForce(keywords, classes);
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        CGroups groups(term, inventory.Variants());
        const SMatchWalk walk =
            inventory.WalkMatches(term, {}, kAll, [&](const SMatch& match) { groups.Add(match); });
        ASSERT_EQ(walk.rows, expected.matches.size());
        ASSERT_FALSE(expected.groups.empty());
        EXPECT_EQ(Describe(groups.Top(kAll)), Describe(expected.groups));
        EXPECT_EQ(Describe(groups.Top(3)),
                  Describe({expected.groups.begin(), expected.groups.begin() + 3}));
        for (const std::size_t n : {std::size_t{1}, std::size_t{3}, kAll})
            for (const SKeyword* keyword : expected.matches) {
                std::size_t best = std::min(n, expected.groups.size());
                const std::size_t none = best;
                for (const auto& [cls, form] : keyword->words) {
                    const auto rank = expected.rankOfClass.find(cls);
                    if (rank != expected.rankOfClass.end() && rank->second < best)
                        best = rank->second;
                }
                EXPECT_EQ(groups.GroupOf(keyword->text, n),
                          best < none ? expected.groups[best].word : "")
                    << keyword->text << ", n = " << n;
            }
    }
}

// A keyword never added still finds its group by a variant seen in others; a word of no
// group finds none.
TEST(Groups, GroupOfAKeywordNotAdded) {
    CVariants variants({"en"});
    CGroups groups("coffee", variants);
    for (const SMatch& match :
         std::vector<SMatch>{{"coffee maker", 30}, {"coffee makers", 20}, {"coffee shop", 10}})
        groups.Add(match);
    const struct {
        const char* keyword;
        std::size_t n;
        const char* group;
    } cases[] = {
        {"best coffee makers", 2, "maker"},
        {"shops for coffee", 2, "shop"},
        {"shops for coffee", 1, ""},
        {"coffee beans", 2, ""},
        {"coffee", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(groups.GroupOf(c.keyword, c.n), c.group) << c.keyword << ", n = " << c.n;
}

// Words of text without spaces, the term's own words with their variants, words its
// beginnings begin, one-character words and stop words of each of the inventory's languages
// are no groups.
TEST(Groups, LeaveOutWhatNamesNoGroup) {
    const struct {
        const char* term;
        std::vector<std::string> languages;
        std::vector<SMatch> matches;
        const char* groups;
    } cases[] = {
        {"shoes",
         {"en", "de"},
         {{"shoe für damen", 5},
          {"the shoes of the day", 4},
          {"shoe 東京大阪", 3},
          {"shoes 2 x damen", 2}},
         "damen 2 7\nday 1 4\n"},
        {"shoes", {"en"}, {{"shoe für damen", 5}}, "damen 1 5\nfür 1 5\n"},
        {"coff*",
         {"en"},
         {{"coffee maker", 5}, {"coffees coffeemaker", 4}, {"cold coffee", 3}},
         "maker 1 5\ncold 1 3\n"},
        {"кофе", {"en"}, {{"кофе для дома", 5}, {"кофе в зернах", 4}}, "дома 1 5\nзернах 1 4\n"},
    };
    for (const auto& c : cases) {
        CVariants variants(c.languages);
        CGroups groups(c.term, variants);
        for (const SMatch& match : c.matches)
            groups.Add(match);
        EXPECT_EQ(Describe(groups.Top(kAll)), c.groups) << c.term;
    }
}

} // namespace
