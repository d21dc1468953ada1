// The further columns of the inventory's keywords on the search page and in its CSV: each
// value from the keyword's newest source, the columns shown only when they hold data, sorted
// as numbers, filtered by ranges, and all of them in the CSV with columns=all.

#include "TestSupport.h"

#include "service/src/http/SearchPage.h"
#include "service/src/http/Service.h"
#include "service/src/inventory/KeywordColumns.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

const Rows kRows = {{"coffee", 500},   {"coffee black", 400}, {"coffee cup", 300},
                    {"decaf coffee", 200}, {"coffee shop", 100},  {"tea", 50}};

// Three imports: the one that stands for the keywords held before sources were kept has the
// highest id, and still counts as the oldest.
const char kSources[] =
    "INSERT INTO import(id, imported_at, before) VALUES"
    " (2, '2026-01-10 09:00:00', 0), (3, '2026-02-10 09:00:00', 0),"
    " (9, '2026-03-10 09:00:00', 1);"
    "INSERT INTO import_file(id, import_id, name) VALUES"
    " (20, 2, 'planner.csv'), (30, 3, 'console.csv'), (90, 9, 'before.csv');"
    "INSERT INTO keyword_source(keyword, file_id, count, cpc, currency, competition,"
    " competition_index, difficulty, intent, monthly, clicks, impressions, ctr, position) VALUES"
    " ('coffee', 90, 500, 9.99, 'USD', NULL, NULL, 70, NULL, NULL, NULL, NULL, NULL, NULL),"
    " ('coffee', 20, 500, 1.5, 'EUR', 'High', 80, NULL, 'Commercial', '2026-01=400 2026-02=600',"
    "  NULL, NULL, NULL, NULL),"
    " ('coffee', 30, 500, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 12, 340, 3.5, 4.2),"
    " ('coffee black', 20, 400, 2.25, 'EUR', 'Low', 20, NULL, NULL, '2026-02=50',"
    "  NULL, NULL, NULL, NULL),"
    " ('coffee shop', 20, 100, 0.5, 'EUR', 'Medium', 50, NULL, NULL, NULL, NULL, NULL, NULL,"
    "  NULL),"
    " ('coffee shop', 30, 100, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 3, 90, 3.3, 8);";

std::string Seeded(const CScratch& scratch) {
    const std::string db = MakeInventoryWithoutSources(scratch, kRows);
    SeedSources(db, kSources);
    return db;
}

std::vector<std::string> Lines(const std::string& csv) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(csv.substr(at, end - at));
    return lines;
}

// The keywords of the page's table, in its order: each row's second cell, a link's text; and
// their ranks, the first cells.
std::vector<std::string> PageKeywords(const std::string& page,
                                      std::vector<std::string>* rankCells = nullptr) {
    std::vector<std::string> keywords, ranks;
    const std::string table = page.substr(0, page.find("</table>"));
    const std::string row = "<tr><td class=\"n\">";
    for (std::size_t at = 0; (at = table.find(row, at)) != std::string::npos;) {
        const std::size_t cell = table.find("<td>", at) + 4;
        const std::size_t rank = at + row.size();
        ranks.push_back(table.substr(rank, table.find('<', rank) - rank));
        std::string text = table.substr(cell, table.find("</td>", cell) - cell);
        if (text.rfind("<a ", 0) == 0)
            text = text.substr(text.find('>') + 1, text.find("</a>") - text.find('>') - 1);
        keywords.push_back(text);
        at = cell;
    }
    if (rankCells)
        *rankCells = ranks;
    return keywords;
}

} // namespace

// Each value comes from the newest source that has one; the keywords held before sources were
// kept are the oldest, whatever their import's id; the source is the newest file's.
TEST(SearchColumns, EachValueFromTheNewestSourceThatHasIt) {
    CScratch scratch;
    const std::string db = Seeded(scratch);
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CKeywordColumns reader(inventory.Handle());
    ASSERT_TRUE(reader.HasTables());
    const SKeywordColumns coffee = reader.Read("coffee");
    EXPECT_EQ(coffee.source, "console.csv");
    EXPECT_EQ(coffee.importedAt, "2026-02-10 09:00:00");
    EXPECT_DOUBLE_EQ(*coffee.metrics.cpc, 1.5);
    EXPECT_EQ(coffee.metrics.currency, "EUR");
    EXPECT_EQ(coffee.metrics.competition, "High");
    EXPECT_DOUBLE_EQ(*coffee.metrics.difficulty, 70) << "only the oldest source has it";
    EXPECT_EQ(*coffee.metrics.clicks, 12);
    EXPECT_DOUBLE_EQ(*coffee.metrics.ctr, 3.5);
    const SKeywordColumns tea = reader.Read("tea");
    EXPECT_EQ(tea.source, "");
    EXPECT_TRUE(tea.metrics.Empty());
    const SColumnsPresent present = reader.Present();
    EXPECT_TRUE(present.cpc && present.competition && present.difficulty && present.intent &&
                present.clicks && present.impressions && present.ctr && present.position &&
                present.monthly && present.source);
}

// Columns with no value anywhere are not shown; an inventory without the sources' tables shows
// none, and reads as before.
TEST(SearchColumns, OnlyColumnsWithDataAreShown) {
    CScratch scratch;
    const std::string plain = MakeInventoryWithoutSources(scratch, kRows, "plain.db");
    CSuggestService plainService(plain, CCodePage("1252"));
    const std::string before = plainService.Handle("GET", "/search?q=coffee").body;
    EXPECT_EQ(before.find("<th>Source</th>"), std::string::npos);
    EXPECT_EQ(before.find("cpc_min"), std::string::npos);
    EXPECT_EQ(before.find("columns=all"), std::string::npos);
    {
        CInventory inventory(plain, CInventory::EMode::ReadOnly);
        EXPECT_FALSE(CKeywordColumns(inventory.Handle()).HasTables());
    }

    const std::string db = MakeInventoryWithoutSources(scratch, kRows);
    SeedSources(db, "INSERT INTO import(id, imported_at) VALUES (1, '2026-01-01 00:00:00');"
                    "INSERT INTO import_file(id, import_id, name) VALUES (1, 1, 'semrush.csv');"
                    "INSERT INTO keyword_source(keyword, file_id, count, cpc, currency) VALUES"
                    " ('coffee', 1, 500, 0.75, 'USD');");
    CSuggestService service(db, CCodePage("1252"));
    const std::string page = service.Handle("GET", "/search?q=coffee").body;
    EXPECT_NE(page.find("sort=cpc\">CPC</a></th><th>Source</th></tr>"), std::string::npos)
        << page;
    EXPECT_EQ(page.find(">KD<"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"n\">0.75 USD</td><td>semrush.csv</td>"), std::string::npos);
    EXPECT_NE(page.find("name=\"cpc_min\""), std::string::npos);
    EXPECT_EQ(page.find("name=\"kd_min\""), std::string::npos);
}

// Sorting by a further column orders by its numbers, rows without one last in either
// direction; a range leaves out the rows outside it, and those without a value, and the
// count of matches says how many are left.
TEST(SearchColumns, SortAndRangeFilter) {
    CScratch scratch;
    CSuggestService service(Seeded(scratch), CCodePage("1252"));
    struct SCase {
        const char* query;
        std::vector<std::string> keywords;
        const char* howMany; // "" for a problem
    };
    const SCase cases[] = {
        {"q=coffee", {"coffee", "coffee black", "coffee cup", "decaf coffee", "coffee shop"},
         "5 keywords match."},
        {"q=coffee&sort=cpc", {"coffee shop", "coffee", "coffee black", "coffee cup",
                               "decaf coffee"}, "5 keywords match."},
        {"q=coffee&sort=cpc&dir=desc", {"coffee black", "coffee", "coffee shop", "coffee cup",
                                        "decaf coffee"}, "5 keywords match."},
        {"q=coffee&sort=position", {"coffee", "coffee shop", "coffee black", "coffee cup",
                                    "decaf coffee"}, "5 keywords match."},
        {"q=coffee&cpc_min=1", {"coffee", "coffee black"},
         "2 keywords match with a CPC of at least 1."},
        {"q=coffee&cpc_min=0,5&cpc_max=1.5&sort=cpc&dir=desc", {"coffee", "coffee shop"},
         "2 keywords match with a CPC from 0.5 to 1.5."},
        {"q=coffee&min=200&competition_max=60", {"coffee black"},
         "1 keyword matches with a count of at least 200 and a competition of at most 60."},
        {"q=coffee&kd_min=90", {}, "0 keywords match with a keyword difficulty of at least 90."},
        {"q=coffee&ctr_min=3.4&clicks_min=1", {"coffee"},
         "1 keyword matches with clicks of at least 1, a CTR of at least 3.4."},
        {"q=coffee&cpc_min=abc", {}, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.query);
        const SAnswer answer = service.Handle("GET", std::string("/search?") + c.query);
        ASSERT_EQ(answer.status, 200);
        std::vector<std::string> ranks;
        EXPECT_EQ(PageKeywords(answer.body, &ranks), c.keywords);
        // Ranks are the inventory's order among the rows left: 1, 2, ... in rank order.
        std::vector<int> numbers;
        for (const std::string& rank : ranks)
            numbers.push_back(std::stoi(rank));
        std::sort(numbers.begin(), numbers.end());
        for (std::size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], static_cast<int>(i + 1));
        if (*c.howMany)
            EXPECT_NE(answer.body.find(std::string("<p>") + c.howMany), std::string::npos)
                << answer.body;
        else
            EXPECT_NE(answer.body.find("The minimum CPC &quot;abc&quot; is no number."), std::string::npos)
                << answer.body;
    }
}

// The range and the sort carry over to every link: the pager, the headings, the CSV.
TEST(SearchColumns, LinksKeepTheRanges) {
    CScratch scratch;
    CSuggestService service(Seeded(scratch), CCodePage("1252"));
    const std::string page = service.Handle("GET", "/search?q=coffee&cpc_min=1&sort=kd").body;
    EXPECT_NE(page.find("/search?q=coffee&amp;cpc_min=1&amp;sort=cpc\">CPC"), std::string::npos)
        << page;
    EXPECT_NE(page.find("/search.csv?q=coffee&amp;cpc_min=1&amp;sort=kd&amp;columns=all"),
              std::string::npos);
    EXPECT_NE(page.find("name=\"cpc_min\" size=\"5\" value=\"1\""), std::string::npos);
}

// columns=all appends every further column after Keyword,Count, one column for each month;
// without it the download is as it always was.
TEST(SearchColumns, CsvWithEveryColumn) {
    CScratch scratch;
    CSuggestService service(Seeded(scratch), CCodePage("1252"));
    const std::string plain = service.Handle("GET", "/search.csv?q=coffee+shop").body;
    EXPECT_EQ(Lines(plain.substr(3)), (std::vector<std::string>{"Keyword,Count",
                                                                "coffee shop,100"}));
    const std::string all =
        service.Handle("GET", "/search.csv?q=coffee&columns=all&cpc_min=0.1").body;
    EXPECT_EQ(Lines(all.substr(3)),
              (std::vector<std::string>{
                  "Keyword,Count,CPC,Currency,Competition,Competition index,KD,Intent,Clicks,"
                  "Impressions,CTR,Position,Searches 2026-01,Searches 2026-02,Source,Imported at",
                  "coffee,500,1.5,EUR,High,80,70,Commercial,12,340,3.5,4.2,400,600,console.csv,"
                  "2026-02-10 09:00:00",
                  "coffee black,400,2.25,EUR,Low,20,,,,,,,,50,planner.csv,2026-01-10 09:00:00",
                  "coffee shop,100,0.5,EUR,Medium,50,,,3,90,3.3,8,,,console.csv,"
                  "2026-02-10 09:00:00"}));
}

// Which columns hold data is kept between pages, and follows the sources: an import that adds
// a file with a new column shows it, taking it back hides it again.
TEST(SearchColumns, ColumnsShownFollowTheSources) {
    CScratch scratch;
    const std::string db = MakeInventoryWithoutSources(scratch, kRows);
    SeedSources(db, "INSERT INTO import(id, imported_at) VALUES (1, '2026-01-01 00:00:00');"
                    "INSERT INTO import_file(id, import_id, name, rows) VALUES (1, 1, 'a.csv', 1);"
                    "INSERT INTO keyword_source(keyword, file_id, count, cpc) VALUES"
                    " ('coffee', 1, 500, 0.75);");
    const auto present = [&] {
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        return CKeywordColumns(inventory.Handle()).Present();
    };
    EXPECT_TRUE(present().cpc);
    EXPECT_FALSE(present().difficulty);
    SeedSources(db, "INSERT INTO import(id, imported_at) VALUES (2, '2026-01-02 00:00:00');"
                    "INSERT INTO import_file(id, import_id, name, rows) VALUES (2, 2, 'b.csv', 1);"
                    "INSERT INTO keyword_source(keyword, file_id, count, difficulty) VALUES"
                    " ('tea', 2, 50, 30);");
    EXPECT_TRUE(present().difficulty);
    SeedSources(db, "DELETE FROM keyword_source WHERE file_id = 2;"
                    "DELETE FROM import_file WHERE id = 2; DELETE FROM import WHERE id = 2;");
    EXPECT_FALSE(present().difficulty);
    EXPECT_TRUE(present().cpc);
}

// The whole way: a Semrush export and a Search Console export imported, then the page shows
// their columns, each keyword's from its own sources, and the CSV carries them.
TEST(SearchColumns, ImportedExportsShowTheirColumns) {
    CScratch scratch;
    const std::string db = scratch.Path("inventory.db");
    const std::string semrush = scratch.Write(
        "keyword_broad-match_us_2026-12-01.csv",
        "Keyword,Intent,Volume,Trend,Keyword Difficulty,CPC (USD),Competitive Density\n"
        "coffee grinder,Commercial,2400,\"0.5,0.6\",61,1.25,0.8\n"
        "coffee beans,Informational,9900,,45,0.9,1\n");
    const std::string console = scratch.Write(
        "Queries.csv", "Top queries,Clicks,Impressions,CTR,Position\n"
                       "coffee grinder,40,1000,4%,3.5\n");
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    EXPECT_NE(FormatReport(ImportFiles(db, {semrush}, options, nullptr))
                  .find("  also kept: \"Intent\", \"Keyword Difficulty\", \"CPC (USD)\", "
                        "\"Competitive Density\" (the search page's columns)\n"),
              std::string::npos);
    ImportFiles(db, {console}, options, nullptr);
    EXPECT_EQ(SourcesBroken(db), "");

    CSuggestService service(db, CCodePage("1252"));
    const std::string page = service.Handle("GET", "/search?q=coffee").body;
    for (const char* heading : {">CPC<", ">KD<", ">Intent<", ">Clicks<", ">Position<"})
        EXPECT_NE(page.find(heading), std::string::npos) << heading << "\n" << page;
    // The count is the newest import's: Search Console's impressions for the grinder.
    EXPECT_EQ(PageKeywords(page), (std::vector<std::string>{"coffee beans", "coffee grinder"}));

    const std::vector<std::string> csv =
        Lines(service.Handle("GET", "/search.csv?q=coffee&columns=all&sort=kd&dir=desc").body.substr(3));
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[0].rfind("Keyword,Count,CPC,Currency,", 0), 0u) << csv[0];
    // Semrush's competitive density is its competition, as given and as an index.
    EXPECT_NE(csv[1].find("coffee grinder,1000,1.25,USD,0.8,80,"), std::string::npos) << csv[1];
    EXPECT_NE(csv[1].find(",61,Commercial,40,1000,4,3.5,"), std::string::npos) << csv[1];
    EXPECT_NE(csv[1].find(",Queries.csv,"), std::string::npos) << csv[1];
    EXPECT_NE(csv[2].find("coffee beans,9900,0.9,USD,"), std::string::npos) << csv[2];
}
