// Beside the search page's matches: the groups that narrow the search or leave a word out,
// the related keywords, the questions filter, and the same in the CSV file (groups=1, related=1).

#include "TestSupport.h"

#include "service/src/http/SearchBlocks.h"
#include "service/src/http/Service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// Coffee and tea keywords: heads of one topic share its things, and a few questions.
Rows TopicRows() {
    // This makes 72 plain keywords (2 topics, 3 heads, 4 things, each bare and with two prefixes)
    // and then the four questions. Of these, "coffee" as a word is in 12 plain keywords and in all
    // four questions, so the tests' expected numbers change with any edit here.
    Rows rows;
    const struct {
        std::vector<std::string> heads, things;
    } topics[] = {
        {{"coffee", "espresso", "latte"}, {"machine", "beans", "maker", "grinder"}},
        {{"tea", "matcha", "chai"}, {"kettle", "leaves", "bags", "pot"}},
    };
    // The count is worked out from the number of rows before the append and stays within 100 to
    // 999: the first row gets 100, the second 100 + 7919 % 900 = 819, the third 638. The 72 counts
    // all differ, so no two plain keywords tie.
    for (const auto& topic : topics)
        for (const std::string& head : topic.heads)
            for (const std::string& thing : topic.things)
                for (const char* before : {"", "best ", "cheap "})
                    rows.emplace_back(before + head + " " + thing,
                                      100 + static_cast<long long>(rows.size() * 7919 % 900));
    // At 1500 the questions stand above every plain keyword, so a minimum of 1,000 keeps just
    // these four.
    for (const char* question : {"how to clean a coffee machine", "what coffee beans are best",
                                 "why is my coffee maker slow", "can coffee beans go bad"})
        rows.emplace_back(question, 1500);
    return rows;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The text between the block's opening and its end.
std::string Block(const std::string& page, const std::string& id) {
    // The result begins with the opening tag itself, so a block that is on the page never reads as
    // empty, and an empty result means the page has none.
    const std::size_t at = page.find("<aside id=\"" + id + "\">");
    if (at == std::string::npos)
        return "";
    return page.substr(at, page.find("</aside>", at) - at);
}

// Splits at every comma and knows no quoting, which suits these keywords since none holds a comma
// or a quote. A last line without its line break is dropped.
std::vector<std::vector<std::string>> CsvRows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    // Starts past the body's first three bytes, which come before the heading; otherwise the first
    // field would not equal "Keyword".
    for (std::size_t at = 3, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::vector<std::string> fields;
        const std::string line = csv.substr(at, end - at);
        for (std::size_t from = 0;;) {
            const std::size_t comma = line.find(',', from);
            // On the last field comma is npos, and substr cuts the huge length to the end of the
            // line. A line ending in a comma still gives a last, empty field, so an empty group
            // keeps its place in the row.
            fields.push_back(line.substr(from, comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

} // namespace

TEST(SearchBlocks, GroupsNarrowOrLeaveOutWithTheirCounts) {
    // Declared first so that it is destroyed last, after the service and the inventory that use
    // the database made in it.
    CScratch scratch;
    const std::string db = MakeInventory(scratch, TopicRows());
    CSuggestService service(db, CCodePage("utf-8"));
    const std::string groups = Block(service.Handle("GET", "/search?q=coffee&min=1%2C000").body,
                                     "groups");
    ASSERT_FALSE(groups.empty());
    // The same groups as a walk over the same matches counts.
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CGroups expected("coffee", inventory.Variants());
    // The 1000 here is the request's min=1%2C000, a typed "1,000"; the two must stay equal for the
    // groups to agree.
    inventory.WalkMatches("coffee", {1000}, kMaxCsvRows,
                          [&](const SMatch& match) { expected.Add(match); });
    const std::vector<SGroup> top = expected.Top(kGroupsShown);
    ASSERT_FALSE(top.empty());
    for (const SGroup& group : top) {
        SCOPED_TRACE(group.word);
        // The link must carry the minimum on as it was typed, comma included. The word goes into
        // the address unescaped, which holds for the plain words of TopicRows.
        EXPECT_TRUE(Has(groups, "<a class=\"narrow\" href=\"/search?q=coffee%20" + group.word +
                                    "&amp;min=1%2C000\">" + group.word + "</a> <span class=\"n\">" +
                                    GroupDigits(static_cast<std::int64_t>(group.keywords)) +
                                    (group.keywords == 1 ? " keyword, " : " keywords, ") +
                                    GroupDigits(group.count) + "</span>"));
        EXPECT_TRUE(Has(groups, "href=\"/search?q=coffee%20-" + group.word + "&amp;min=1%2C000\""));
    }
    // Following a link narrows the matches to the group's.
    const std::string narrowed =
        service.Handle("GET", "/search?q=coffee%20" + top.front().word + "&min=1%2C000").body;
    // The number a group promised must be the number of matches its link leads to, under the same
    // minimum.
    EXPECT_TRUE(Has(narrowed, GroupDigits(static_cast<std::int64_t>(top.front().keywords)) +
                                  (top.front().keywords == 1 ? " keyword matches" : " keywords match")))
        << narrowed;
}

TEST(SearchBlocks, RelatedKeywordsShowBesideTheMatchesAndInTheirCsv) {
    CScratch scratch;
    CSuggestService service(MakeInventory(scratch, TopicRows()), CCodePage("utf-8"));
    const std::string related = Block(service.Handle("GET", "/search?q=coffee").body, "related");
    ASSERT_FALSE(related.empty());
    EXPECT_TRUE(Has(related, "href=\"/search.csv?q=coffee&amp;related=1\" download"));
    const auto rows = CsvRows(service.Handle("GET", "/search.csv?q=coffee&related=1").body);
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows.front(), (std::vector<std::string>{"Keyword", "Count", "Relatedness"}));
    // Higher than any real rank, so the first row passes.
    double previous = 1e300;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string& keyword = rows[r][0];
        // Rows are ordered by relatedness times count, not by either alone: 0.5 with 800 (400) may
        // stand before 0.9 with 400 (360).
        const double rank = std::stod(rows[r][2]) * std::stod(rows[r][1]);
        EXPECT_LE(rank, previous) << keyword;
        previous = rank;
        // The added spaces let the word be found at either end of the keyword too, but only as a
        // whole word.
        EXPECT_FALSE(Has(" " + keyword + " ", " coffee ")) << keyword;
        EXPECT_GT(std::stod(rows[r][2]), 0.0) << keyword;
        // The page's table is the file's first rows: those of coffee's own kind.
        if (r > kRelatedShown)
            continue;
        EXPECT_TRUE(Has(keyword, "espresso") || Has(keyword, "latte")) << keyword;
        // The file has bare digits and the page grouped ones, so the count is read back as a
        // number and formatted again.
        EXPECT_TRUE(Has(related, ">" + keyword + "</a></td><td class=\"n\">" +
                                     GroupDigits(std::stoll(rows[r][1])) + "</td>"))
            << keyword;
    }
    // A term with operators has no block: its rows are what it asks for.
    EXPECT_TRUE(Block(service.Handle("GET", "/search?q=coffee%20-beans").body, "related").empty());
    // No keyword holds "zebra", so there are no matches for anything to be related to.
    EXPECT_TRUE(Block(service.Handle("GET", "/search?q=zebra").body, "related").empty());
}

TEST(SearchBlocks, QuestionsOnlyListsTheQuestions) {
    CScratch scratch;
    CSuggestService service(MakeInventory(scratch, TopicRows()), CCodePage("utf-8"));
    const std::string page = service.Handle("GET", "/search?q=coffee&questions=1").body;
    // Without the filter "coffee" would also match its 12 plain keywords.
    EXPECT_TRUE(Has(page, "4 keywords match")) << page;
    EXPECT_TRUE(Has(page, "name=\"questions\" value=\"1\" checked"));
    const auto rows = CsvRows(service.Handle("GET", "/search.csv?q=coffee&questions=1").body);
    // A set, because the four questions share one count and their order is not what is tested
    // here.
    std::set<std::string> keywords;
    for (std::size_t r = 1; r < rows.size(); ++r)
        keywords.insert(rows[r][0]);
    EXPECT_EQ(keywords, (std::set<std::string>{"how to clean a coffee machine",
                                               "what coffee beans are best",
                                               "why is my coffee maker slow",
                                               "can coffee beans go bad"}));
}

TEST(SearchBlocks, TheCsvCarriesEachKeywordsGroup) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, TopicRows());
    CSuggestService service(db, CCodePage("utf-8"));
    const auto rows = CsvRows(service.Handle("GET", "/search.csv?q=coffee&groups=1").body);
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows.front(), (std::vector<std::string>{"Keyword", "Count", "Group"}));
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CGroups groups("coffee", inventory.Variants());
    // No minimum, as in the request: a group depends on all the matches added, so both sides must
    // walk the same ones before GroupOf is asked.
    inventory.WalkMatches("coffee", {}, kMaxCsvRows, [&](const SMatch& m) { groups.Add(m); });
    for (std::size_t r = 1; r < rows.size(); ++r)
        EXPECT_EQ(rows[r][2], groups.GroupOf(rows[r][0], kGroupsShown)) << rows[r][0];
    // Four questions tie at the top count of 1500, and this one is first by alphabet.
    EXPECT_EQ(rows[1][0], "can coffee beans go bad");
    EXPECT_EQ(rows[1][2], "beans");
    // Without groups=1 the file stays as it was.
    EXPECT_EQ(CsvRows(service.Handle("GET", "/search.csv?q=coffee").body).front(),
              (std::vector<std::string>{"Keyword", "Count"}));
}
