// The portable halves of the main window: the table built from a lookup and the texts built
// from the keyword column.
#include "app/KeywordText.h"
#include "app/ResultRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Table = std::vector<std::vector<std::string>>;

Table RowsOf(const char* seedCount, const std::vector<std::pair<const char*, const char*>>& rows) {
    auto record = std::make_unique<CLookupRecord>();
    record->m_strSeedTerm = "seed";
    record->m_strSeedCount = seedCount;
    for (const auto& [keyword, count] : rows) {
        record->m_strKeyword[record->m_nResults] = keyword;
        record->m_strCount[record->m_nResults++] = count;
    }
    Table table;
    for (const CResultRow& row : BuildResultRows(*record))
        table.push_back(
            {row.strRank.GetString(), row.strKeyword.GetString(), row.strCount.GetString()});
    return table;
}

TEST(BuildResultRows, SeedRowGoesBeforeTheFirstSmallerCount) {
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"a", "900"}, {"b", "500"}, {"c", "100"}};
    struct Case {
        const char* seed;
        Table expected;
    } cases[] = {
        // The placement cases proper run against the real dialog; these are the readings.
        {"600", {{"1", "a", "900"}, {"2", "seed", "600"}, {"3", "b", "500"}, {"4", "c", "100"}}},
        {" 700 ",
         {{"1", "a", "900"}, {"2", "seed", " 700 "}, {"3", "b", "500"}, {"4", "c", "100"}}},
        {"", {{"1", "a", "900"}, {"2", "b", "500"}, {"3", "c", "100"}}},
        {"--", {{"1", "a", "900"}, {"2", "b", "500"}, {"3", "c", "100"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowsOf(c.seed, rows), c.expected) << "seed [" << c.seed << "]";
}

TEST(BuildResultRows, CountTexts) {
    // "1,234" reads as 1, smaller than the seed's 50; a count that is no number keeps the previous
    // row's, and before the first number none is smaller than the seed's.
    EXPECT_EQ(RowsOf("50", {{"a", "1,234"}, {"b", "7"}}),
              (Table{{"1", "seed", "50"}, {"2", "a", "1,234"}, {"3", "b", "7"}}));
    EXPECT_EQ(RowsOf("50", {{"a", "--"}, {"b", "900"}, {"c", "n/a"}, {"d", "10"}}),
              (Table{{"1", "a", "--"},
                     {"2", "b", "900"},
                     {"3", "c", "n/a"},
                     {"4", "seed", "50"},
                     {"5", "d", "10"}}));
    EXPECT_EQ(RowsOf("50", {{"a", "--"}}), (Table{{"1", "a", "--"}}));
    EXPECT_EQ(RowsOf("5000", {}), Table{});
}

TEST(KeywordText, ThreeOutputs) {
    const std::string opening = "<meta name=\"keywords\" content=\"";
    struct Case {
        std::vector<CString> keywords;
        std::string metaTag, wordsList, commaList;
    } cases[] = {
        {{"a", "b", "c"}, opening + "a,b,c\">", "a\r\nb\r\nc\r\n", "a,b,c"},
        {{""}, opening + "\">", "\r\n", ""},
        {{"a", "", "b"}, opening + "a,,b\">", "a\r\n\r\nb\r\n", "a,,b"},
        {{}, opening + "\">", "", ""},
        {{"a, b", "\"q\" & <t>"},
         opening + "a, b,&quot;q&quot; &amp; &lt;t&gt;\">",
         "a, b\r\n\"q\" & <t>\r\n",
         "a, b,\"q\" & <t>"},
        {{"&amp;"}, opening + "&amp;amp;\">", "&amp;\r\n", "&amp;"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(BuildMetaTag(c.keywords), c.metaTag.c_str());
        EXPECT_STREQ(BuildWordsList(c.keywords), c.wordsList.c_str());
        EXPECT_STREQ(BuildCommaList(c.keywords), c.commaList.c_str());
    }
}

} // namespace
