// Related keywords on the suggestion page the program reads: ~word asks for them, and a term that
// matches no other keyword gets them instead of an empty table, by count, with the term's own
// row placed among them as for any rows. A compound the inventory relates nothing to
// ("кофемашина") is about what its parts are about.

#include "TestSupport.h"

#include "lookup/Suggestions.h"
#include "service/src/http/Service.h"
#include "service/src/inventory/Related.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

struct STopic {
    std::vector<std::string> heads, modifiers;
};

// Every head with every modifier, alone and after each generic word.
Rows TopicRows(const std::vector<STopic>& topics, const std::vector<std::string>& generic) {
    Rows rows;
    for (const STopic& topic : topics)
        for (const std::string& head : topic.heads)
            for (const std::string& modifier : topic.modifiers) {
                rows.emplace_back(head + " " + modifier, 300 + (rows.size() * 7919) % 700);
                for (const std::string& word : generic)
                    rows.emplace_back(word + " " + head + " " + modifier,
                                      100 + (rows.size() * 7919) % 200);
            }
    return rows;
}

const std::vector<STopic> kEnglish = {
    {{"coffee", "espresso", "latte", "cappuccino"}, {"machine", "beans", "maker", "grinder", "cup"}},
    {{"tea", "matcha", "chai", "oolong"}, {"kettle", "leaves", "bags", "pot", "infuser"}},
};

// кофе эспрессо капучино латте × машина зерна молотый чашка; чай матча улун × чайник листья
// пакетики; and the second most searched keyword of all, кофемашина, no other keyword has.
const std::vector<STopic> kRussian = {
    {{"\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5", "\xD1\x8D\xD1\x81\xD0\xBF\xD1\x80\xD0\xB5\xD1\x81\xD1\x81\xD0\xBE",
      "\xD0\xBA\xD0\xB0\xD0\xBF\xD1\x83\xD1\x87\xD0\xB8\xD0\xBD\xD0\xBE", "\xD0\xBB\xD0\xB0\xD1\x82\xD1\x82\xD0\xB5"},
     {"\xD0\xBC\xD0\xB0\xD1\x88\xD0\xB8\xD0\xBD\xD0\xB0", "\xD0\xB7\xD0\xB5\xD1\x80\xD0\xBD\xD0\xB0",
      "\xD0\xBC\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x82\xD1\x8B\xD0\xB9", "\xD1\x87\xD0\xB0\xD1\x88\xD0\xBA\xD0\xB0"}},
    {{"\xD1\x87\xD0\xB0\xD0\xB9", "\xD0\xBC\xD0\xB0\xD1\x82\xD1\x87\xD0\xB0", "\xD1\x83\xD0\xBB\xD1\x83\xD0\xBD"},
     {"\xD1\x87\xD0\xB0\xD0\xB9\xD0\xBD\xD0\xB8\xD0\xBA", "\xD0\xBB\xD0\xB8\xD1\x81\xD1\x82\xD1\x8C\xD1\x8F",
      "\xD0\xBF\xD0\xB0\xD0\xBA\xD0\xB5\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB8"}},
};
const std::string kCoffeeMachine =
    "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5\xD0\xBC\xD0\xB0\xD1\x88\xD0\xB8\xD0\xBD\xD0\xB0";

std::string English(const CScratch& scratch) {
    Rows rows = TopicRows(kEnglish, {"best", "buy", "cheap"});
    rows.emplace_back("coffeemachine", 50000);
    rows.emplace_back("coffee", 20000);
    return MakeInventory(scratch, rows, "english");
}

std::string Russian(const CScratch& scratch) {
    // купить, лучший
    Rows rows = TopicRows(kRussian, {"\xD0\xBA\xD1\x83\xD0\xBF\xD0\xB8\xD1\x82\xD1\x8C",
                                     "\xD0\xBB\xD1\x83\xD1\x87\xD1\x88\xD0\xB8\xD0\xB9"});
    rows.emplace_back(kCoffeeMachine, 90000);
    return MakeInventory(scratch, rows, "russian");
}

// Whether the keyword holds one of the words (as the keyword writes them, lower case).
bool HoldsAny(const std::string& keyword, const std::vector<std::string>& words) {
    const std::vector<std::string> held = WordsAsTyped(keyword);
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::find(held.begin(), held.end(), word) != held.end();
    });
}

struct SPage {
    CLookupRecord record;
    std::string body;
    std::vector<std::string> keywords;
    std::vector<long long> counts;
};

SPage SuggestionPage(const std::string& db, const std::string& term) {
    CSuggestService service(db, CCodePage("utf-8"));
    SPage page;
    page.body = service.Handle("GET", kSuggestionPath + PercentEncode(term)).body;
    ExtractSuggestions(CString(page.body.data(), static_cast<int>(page.body.size())), page.record);
    for (int k = 0; k < page.record.m_nResults; ++k) {
        page.keywords.emplace_back(page.record.m_strKeyword[k].GetString());
        page.counts.push_back(std::stoll(page.record.m_strCount[k].GetString()));
    }
    return page;
}

} // namespace

TEST(RelatedSuggestions, ATildeListsTheRelatedKeywordsByCountWithoutTheWord) {
    CScratch scratch;
    const std::string db = English(scratch);
    const std::vector<std::string> coffeeWords = {"espresso", "latte", "cappuccino"};
    const struct {
        const char* term;
        std::vector<std::string> never; // words no row holds
    } cases[] = {
        {"~coffee", {"coffee", "tea", "matcha", "chai", "oolong"}},
        {"~coffee -machine", {"coffee", "machine", "tea"}},
        {"~coffee beans", {"coffee", "machine", "maker", "tea"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const SPage page = SuggestionPage(db, c.term);
        ASSERT_GT(page.keywords.size(), 10u);
        EXPECT_TRUE(std::is_sorted(page.counts.rbegin(), page.counts.rend()));
        for (const std::string& keyword : page.keywords) {
            EXPECT_TRUE(HoldsAny(keyword, coffeeWords)) << keyword;
            EXPECT_FALSE(HoldsAny(keyword, c.never)) << keyword;
        }
        // The seed row is the keyword of the words included, as for any operators.
        if (c.term != std::string("~coffee beans")) {
            EXPECT_EQ(std::string(page.record.m_strSeedTerm.GetString()), "coffee");
            EXPECT_EQ(std::string(page.record.m_strSeedCount.GetString()), "20000");
        }
    }
    EXPECT_EQ(SuggestionPage(db, "~coffee beans").keywords.size(),
              SuggestionPage(db, "~coffee").keywords.size() / 5 + 0u)
        << "every related keyword with beans: one of five modifiers";
}

TEST(RelatedSuggestions, ATermThatMatchesNoOtherKeywordGetsItsRelatedKeywords) {
    CScratch scratch;
    const std::string english = English(scratch), russian = Russian(scratch);
    const std::vector<std::string> russianTea(kRussian[1].heads.begin(), kRussian[1].heads.end());
    const struct {
        std::string db, term;
        long long seedCount;
        std::vector<std::string> never;
    } cases[] = {
        {english, "coffeemachine", 50000, {"tea", "matcha", "chai", "oolong"}},
        {russian, kCoffeeMachine, 90000, russianTea},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const SPage page = SuggestionPage(c.db, c.term);
        ASSERT_GT(page.keywords.size(), 10u) << page.body;
        EXPECT_TRUE(std::is_sorted(page.counts.rbegin(), page.counts.rend()));
        for (const std::string& keyword : page.keywords)
            EXPECT_FALSE(HoldsAny(keyword, c.never)) << keyword;
        EXPECT_EQ(std::string(page.record.m_strSeedCount.GetString()), std::to_string(c.seedCount));
        EXPECT_NE(page.body.find("related keywords, highest count first"), std::string::npos);
    }
    // A term with rows of its own keeps them; one the inventory knows nothing of stays empty.
    EXPECT_EQ(SuggestionPage(english, "coffee").body.find("related keywords"), std::string::npos);
    EXPECT_TRUE(SuggestionPage(english, "zebra").keywords.empty());
    EXPECT_TRUE(SuggestionPage(english, "~zebra").keywords.empty());
}

TEST(RelatedSuggestions, ACompoundIsAboutWhatItsPartsAreAbout) {
    CScratch scratch;
    CInventory inventory(English(scratch), CInventory::EMode::ReadOnly);
    const auto words = [&](const std::string& term) {
        std::set<std::string> out;
        for (const SRelatedWord& related : inventory.RelatedWords(term))
            out.insert(related.word);
        return out;
    };
    const struct {
        const char* term;
        std::vector<std::string> parts;
    } cases[] = {
        {"coffeemachine", {"coffee", "machine"}},
        {"espressomaker", {"espresso", "maker"}},
        {"teakettle", {"tea", "kettle"}},
        {"coffeesmachine", {"coffee", "machine"}}, // a linking letter
        {"coffeemachines", {"coffee", "machine"}}, // stemmed parts
        {"cofmachine", {}},                        // too short a part
        {"zebramachine", {}},                      // a part unknown
    };
    for (const auto& c : cases) {
        const std::set<std::string> related = words(c.term);
        for (const std::string& part : c.parts)
            EXPECT_TRUE(related.count(part)) << c.term << ": " << part;
        if (c.parts.empty()) {
            EXPECT_TRUE(related.empty()) << c.term;
        }
    }
}
