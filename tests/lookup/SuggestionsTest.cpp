/*
 * Feeds hand-built pages to ExtractSuggestions and typed terms to BuildRequestUrl, and compares
 * the results with texts written out in the tests. For pages, a wrapper's constructor runs the
 * scan into a record of its own, and the test then reads that record directly or through vectors
 * cut to its row count. No test leaves anything behind for another, so their order does not
 * matter.
 */
#include "lookup/Suggestions.h"
#include "tests/support/SuggestionPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace suggestion_page;

// The record's initializer runs before the constructor body, so the scan has a record to fill; it
// is on the heap because of its size.
struct Extracted {
    std::unique_ptr<CLookupRecord> record = std::make_unique<CLookupRecord>();
    explicit Extracted(const std::string& page) {
        // The length is passed because a CString made from the pointer alone stops at the first
        // NUL, and the scan would never see what the NUL tests put behind it.
        ExtractSuggestions(CString(page.data(), static_cast<int>(page.size())), *record);
    }
    std::vector<std::string> Keywords() const { return Cells(record->m_strKeyword); }
    std::vector<std::string> Counts() const { return Cells(record->m_strCount); }

private:
    std::vector<std::string> Cells(const CString* cells) const {
        std::vector<std::string> texts;
        // Only the first m_nResults rows are copied, so comparing a vector also checks the row
        // count: one keyword beside two counts gives {"a", ""}, not {"a"}.
        for (int k = 0; k < record->m_nResults; ++k)
            texts.emplace_back(cells[k].GetString(), cells[k].GetLength());
        return texts;
    }
};

using Strings = std::vector<std::string>;

TEST(BuildRequestUrl, TrimsAndEscapesOnlySpaces) {
    const std::string prefix =
        std::string(SUGGEST_SERVICE_ROOT) + "/d/searchinventory/suggestion/?term=";
    struct Case {
        const char* term;
        const char* encoded;
    } cases[] = {
        {"  red  shoes ", "red%20%20shoes"},
        {"red shoes", "red%20shoes"},
        {" \t\n\v\f\r", ""},
        {"", ""},
        {"\tred\r\n", "red"},
        {"a\tb&c+d#e", "a\tb&c+d#e"},
        {"caf\xe9 cr\xe8me", "caf\xe9%20cr\xe8me"},
        {"100%", "100%"},
    };
    for (const Case& c : cases) {
        CString term = c.term;
        // The call also writes the trimmed, escaped term back into its argument, so term is
        // compared after it. The first case loses its outer spaces and turns both inner ones into
        // %20, going from 10 to 14 characters.
        const CString url = BuildRequestUrl(term);
        EXPECT_STREQ(term, c.encoded) << "term [" << c.term << "]";
        EXPECT_EQ(std::string(url.GetString()), prefix + c.encoded) << "term [" << c.term << "]";
    }
}

TEST(ExtractSuggestions, ReadsSeedRowAndKeywordRows) {
    const Extracted e(Page("5000", "shoes", {{"red shoes", "900"}, {"blue shoes", "1,234"}}));
    EXPECT_STREQ(e.record->m_strSeedCount, "5000");
    EXPECT_STREQ(e.record->m_strSeedTerm, "shoes");
    EXPECT_EQ(e.Keywords(), (Strings{"red shoes", "blue shoes"}));
    EXPECT_EQ(e.Counts(), (Strings{"900", "1,234"}));
}

// Count cells set the number of rows when there are any; only without them do the keyword cells
// decide. So 3 keywords and 2 counts give 2 rows, while 3 and 0 give 3.
TEST(ExtractSuggestions, RowCountFollowsCountCellsThenKeywordCells) {
    struct Case {
        int keywords, counts, expected;
    } cases[] = {{3, 2, 2}, {3, 0, 3}, {2, 3, 3}, {0, 0, 0}, {0, 2, 2}};
    for (const Case& c : cases) {
        std::string page = "<html>";
        for (int k = 0; k < c.keywords; ++k)
            page += KeywordCell("k" + std::to_string(k));
        for (int k = 0; k < c.counts; ++k)
            page += CountCell(std::to_string(k));
        const Extracted e(page);
        EXPECT_EQ(e.record->m_nResults, c.expected)
            << c.keywords << " keywords, " << c.counts << " counts";
        for (int k = 0; k < e.record->m_nResults; ++k) {
            // The shorter column leaves empty strings: with 2 keywords and 3 counts, row 2 has the
            // count "2" and no keyword.
            EXPECT_EQ(e.record->m_strKeyword[k].IsEmpty(), k >= c.keywords);
            EXPECT_EQ(e.record->m_strCount[k].IsEmpty(), k >= c.counts);
        }
    }
}

TEST(ExtractSuggestions, SeedRowWithOneOrTwoCells) {
    struct Case {
        std::string page;
        const char* count;
        const char* term;
    } cases[] = {
        {"x" + kSeedCellStart + "600</td>", "600", ""},
        {"x" + SeedCells("600", "red"), "600", "red"},
        // The count cell has no end: the seed row is not taken at all.
        {"x" + kSeedCellStart + "600", "", ""},
        // The term cell has no link end: the count stays, the term is not taken.
        {"x" + kSeedCellStart + "600</td>" + kSeedCellStart + "red</td>", "600", ""},
        // Empty cells are texts too.
        {"x" + SeedCells("", ""), "", ""},
    };
    for (const Case& c : cases) {
        const Extracted e(c.page);
        EXPECT_STREQ(e.record->m_strSeedCount, c.count) << c.page;
        EXPECT_STREQ(e.record->m_strSeedTerm, c.term) << c.page;
    }
}

TEST(ExtractSuggestions, MarkerAtByteZeroIsNotFound) {
    const Extracted atZero(kKeywordCellStart + "first</a></td>" + KeywordCell("second") +
                           CountCell("1") + CountCell("2"));
    // The two counts make two rows, and the skipped first cell moves "second" up to row 0.
    EXPECT_EQ(atZero.Keywords(), (Strings{"second", ""}));

    const Extracted seedAtZero(kSeedCellStart + "111</td>" + SeedCells("600", "red"));
    EXPECT_STREQ(seedAtZero.record->m_strSeedCount, "600");
    EXPECT_STREQ(seedAtZero.record->m_strSeedTerm, "red");
}

TEST(ExtractSuggestions, CellTextsAreKeptAsTheyStand) {
    const Extracted e(Page("", "", {{"", ""}, {" <b>bold</b> &amp; ", " 700 "}}));
    EXPECT_EQ(e.Keywords(), (Strings{"", " <b>bold</b> &amp; "}));
    EXPECT_EQ(e.Counts(), (Strings{"", " 700 "}));
}

TEST(ExtractSuggestions, NulAfterFirstByteHidesTheRest) {
    const std::string rows = Page("1", "seed", {{"a", "1"}, {"b", "2"}});
    const std::string cut = rows.substr(0, rows.find(KeywordCell("a")));

    // The NUL goes in just before the first keyword cell, so the seed row is still read and both
    // rows are lost.
    const Extracted hiddenMidPage(cut + std::string(1, '\0') + rows.substr(cut.size()));
    EXPECT_STREQ(hiddenMidPage.record->m_strSeedTerm, "seed");
    EXPECT_EQ(hiddenMidPage.record->m_nResults, 0);

    const Extracted hiddenAfterFirstByte("<" + std::string(1, '\0') + rows);
    EXPECT_STREQ(hiddenAfterFirstByte.record->m_strSeedCount, "");
    EXPECT_EQ(hiddenAfterFirstByte.record->m_nResults, 0);

    // A NUL at byte 0 lies before every search's start.
    const Extracted nulAtZero(std::string(1, '\0') + rows);
    EXPECT_EQ(nulAtZero.Keywords(), (Strings{"a", "b"}));

    // A marker that runs into the NUL is not found either.
    const std::string cell = KeywordCell("a");
    const Extracted markerCut("x" + cell.substr(0, cell.size() - 3) + std::string(1, '\0') + "td>");
    EXPECT_EQ(markerCut.record->m_nResults, 0);
}

TEST(ExtractSuggestions, KeepsAtMost200Rows) {
    const Extracted e(Page("5", "s", NumberedRows(250)));
    // Row 199 is the last one kept; rows 200 to 249 of the page are dropped.
    ASSERT_EQ(e.record->m_nResults, 200);
    EXPECT_STREQ(e.record->m_strKeyword[199], "keyword 199");
    EXPECT_STREQ(e.record->m_strCount[199], "99801");
}

TEST(ExtractSuggestions, StartWithoutEndEndsOnlyThatScan) {
    const Extracted e("x" + KeywordCell("a") + kKeywordCellStart + "open" + CountCell("1") +
                      CountCell("2"));
    // The second keyword cell's end marker is missing, but "</a></td>" never appears again:
    // the keyword scan stops; the count scan still runs.
    EXPECT_EQ(e.Keywords(), (Strings{"a", ""}));
    EXPECT_EQ(e.Counts(), (Strings{"1", "2"}));
}

TEST(ExtractSuggestions, NotThePageGivesAnEmptyRecord) {
    // The first two pages are the shortest there are: with searches starting at byte 1, neither
    // has a byte left to look at.
    for (const std::string page : {"", "x", "<html><body>404 Not Found</body></html>"}) {
        const Extracted e(page);
        EXPECT_EQ(e.record->m_nResults, 0);
        EXPECT_TRUE(e.record->m_strSeedCount.IsEmpty());
        EXPECT_TRUE(e.record->m_strSeedTerm.IsEmpty());
    }
}

} // namespace
