#include "service/src/text/CodePage.h"
#include "service/src/export/Counts.h"
#include "service/src/http/Service.h"
#include "service/src/text/Text.h"

#include <gtest/gtest.h>

using namespace tarvelo;

TEST(Text, KeywordKeyLowersAndCollapsesSpace) {
    EXPECT_EQ(KeywordKey("  Red   SHOES\t"), "red shoes");
    EXPECT_EQ(KeywordKey("Caf\xC3\x89 \xC2\xA0 Cr\xC3\xA8me"), "caf\xC3\xA9 cr\xC3\xA8me");
    EXPECT_EQ(KeywordKey("\xC5\xA0KODA"), "\xC5\xA1koda");
}

TEST(Text, MatchWordsIgnoreCaseAccentsPluralsAndApostrophes) {
    EXPECT_EQ(MatchWords("Red Shoes"), (std::vector<std::string>{"red", "shoe"}));
    EXPECT_EQ(MatchWords("CAF\xC3\x89S"), (std::vector<std::string>{"cafe"}));
    EXPECT_EQ(MatchWords("men's t-shirts"), (std::vector<std::string>{"men", "t", "shirt"}));
    EXPECT_EQ(MatchWords("berries boxes glasses bus gas"),
              (std::vector<std::string>{"berry", "box", "glass", "bus", "gas"}));
    EXPECT_EQ(MatchWords("c++ & c#"), (std::vector<std::string>{"c++", "&", "c#"}));
    EXPECT_EQ(MatchWords("Stra\xC3\x9F"
                         "e"),
              (std::vector<std::string>{"strasse"}));
    EXPECT_EQ(IndexText("Prairie  Dogs"), "prairie dog");
}

TEST(Text, FtsQueryQuotesEveryWord) {
    EXPECT_EQ(FtsQuery("red shoes"), "\"red\" \"shoe\"");
    EXPECT_EQ(FtsQuery("shoe shoes"), "\"shoe\"");
    EXPECT_EQ(FtsQuery("..."), "");
    // Operators and syntax arrive as plain words or separators, never as syntax.
    EXPECT_EQ(FtsQuery("a OR b NOT c"), "\"a\" \"or\" \"b\" \"not\" \"c\"");
    EXPECT_EQ(FtsQuery("words: NEAR(x y) \"q\" *"), "\"word\" \"near\" \"x\" \"y\" \"q\"");
}

TEST(Text, PercentDecoding) {
    std::string out;
    EXPECT_TRUE(PercentDecode("red%20shoes+%2b&x#y", out));
    EXPECT_EQ(out, "red shoes++&x#y");
    EXPECT_FALSE(PercentDecode("%2", out));
    EXPECT_FALSE(PercentDecode("%zz", out));
    EXPECT_FALSE(PercentDecode("a%", out));
    EXPECT_TRUE(FormDecode("red+shoes%2B", out));
    EXPECT_EQ(out, "red shoes+");
    EXPECT_EQ(SuggestionTarget("red shoes+&"),
              "/d/searchinventory/suggestion/?term=red%20shoes%2B%26");
}

TEST(Text, CodePage) {
    const CCodePage cp1252("1252");
    EXPECT_EQ(cp1252.Label(), "windows-1252");
    std::string out;
    EXPECT_TRUE(cp1252.ToUtf8("caf\xE9 \x80", out));
    EXPECT_EQ(out, "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_FALSE(cp1252.ToUtf8("\x81", out));       // undefined in Windows-1252
    EXPECT_FALSE(cp1252.FromUtf8("\xC4\x81", out)); // a with macron
    EXPECT_EQ(CCodePage("CP1251").Label(), "windows-1251");
    EXPECT_THROW(CCodePage("no-such-code-page"), std::invalid_argument);
}

struct CountCase {
    const char* cell;
    ECountKind kind;
    long long value;
};

TEST(Import, CountCells) {
    const CountCase cases[] = {
        {"1234", ECountKind::Number, 1234},
        {"1,234", ECountKind::Number, 1234},
        {"1.234.567", ECountKind::Number, 1234567},
        {"1 234", ECountKind::Number, 1234},
        {"12.5", ECountKind::Number, 13},
        {"1.5K", ECountKind::Number, 1500},
        {"2M", ECountKind::Number, 2000000},
        {"1K \xE2\x80\x93 10K", ECountKind::Range, 1000},
        {"100 - 1,000", ECountKind::Range, 100},
        {"10\xE2\x80\x93"
         "100",
         ECountKind::Range, 10},
        {"--", ECountKind::NoData, 0},
        {"", ECountKind::NoData, 0},
        {"n/a", ECountKind::NoData, 0},
        {"-5", ECountKind::Invalid, 0},
        {"abc", ECountKind::Invalid, 0},
        {"1,23", ECountKind::Number, 1},
        {"10K - 1K", ECountKind::Invalid, 0},
    };
    for (const CountCase& c : cases) {
        const SCount count = ParseCount(c.cell);
        EXPECT_EQ(count.kind, c.kind) << c.cell;
        if (c.kind == ECountKind::Number || c.kind == ECountKind::Range) {
            EXPECT_EQ(count.value, c.value) << c.cell;
        }
    }
}
