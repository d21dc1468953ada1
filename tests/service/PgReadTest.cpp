// An inventory copied from SQLite into PostgreSQL serves the same pages, byte for byte: the
// suggestion page in two code pages, the search page with several sorts, counts and blocks, and
// its CSV, for a few thousand terms of a generated inventory.

#include "service/src/http/Service.h"
#include "service/src/inventory/InventoryError.h"
#include "service/src/inventory/Related.h"
#include "service/src/postgres/PgCopy.h"
#include "tests/service/PgGenerated.h"
#include "tests/service/PgTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace tarvelo {
namespace {

using namespace tarvelo::test;

// The search page's views each term is asked for, in turn, besides the CSV.
const char* const kSearchViews[] = {"",
                                    "&sort=count&dir=desc",
                                    "&min=100&sort=keyword",
                                    "&min=50&max=5000",
                                    "&groups=1",
                                    "&questions=1",
                                    "&related=1&sort=keyword&dir=desc",
                                    "&verbatim=1&page=2"};

struct SComparison {
    std::size_t pages = 0, withRows = 0;
    std::size_t corrected = 0, related = 0; // pages of a corrected term, of related keywords
    std::vector<std::string> differences;   // the first few, with where they part
};

void Compare(CSuggestService& sqlite, CSuggestService& pg, const std::string& target,
             SComparison& comparison) {
    const SAnswer a = sqlite.Handle("GET", target);
    const SAnswer b = pg.Handle("GET", target);
    ++comparison.pages;
    comparison.withRows +=
        a.status == 200 && a.body.find("<td class=\"n\">1</td>") != std::string::npos;
    comparison.corrected += a.body.find("Showing keywords for <b>") != std::string::npos;
    comparison.related +=
        a.body.find("No other keyword has every word of this term: ") != std::string::npos;
    if (a.status == b.status && a.contentType == b.contentType && a.body == b.body &&
        a.disposition == b.disposition)
        return;
    if (comparison.differences.size() >= 5)
        return;
    std::size_t at = 0;
    while (at < a.body.size() && at < b.body.size() && a.body[at] == b.body[at])
        ++at;
    const std::size_t from = at > 80 ? at - 80 : 0;
    comparison.differences.push_back(
        target + ": status " + std::to_string(a.status) + " / " + std::to_string(b.status) +
        "\n  sqlite: " + a.body.substr(from, 240) + "\n  pg:     " + b.body.substr(from, 240));
}

// Every term's pages from both inventories.
SComparison CompareAll(const std::string& db, const std::string& url,
                       const std::vector<std::string>& terms) {
    SComparison comparison;
    for (const char* name : {"1252", "1251"}) {
        const CCodePage codePage(name);
        CSuggestService sqlite(db, codePage), pg(url, codePage);
        for (const std::string& term : terms) {
            std::string bytes;
            if (!codePage.FromUtf8(term, bytes))
                bytes = term; // the page says what it makes of bytes the code page has not
            Compare(sqlite, pg, "/d/searchinventory/suggestion/?term=" + PercentEncode(bytes),
                    comparison);
        }
    }
    CSuggestService sqlite(db, CCodePage("1252")), pg(url, CCodePage("1252"));
    // The search page for every term, its CSV for every other one.
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const std::string q = "?q=" + PercentEncode(terms[i]);
        Compare(sqlite, pg, "/search" + q + kSearchViews[i % std::size(kSearchViews)], comparison);
        if (i % 2 == 1)
            Compare(sqlite, pg, "/search.csv" + q + kSearchViews[(i / 2) % std::size(kSearchViews)],
                    comparison);
    }
    return comparison;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

class PgRead : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (PgClusterDir().empty())
            return;
        s_scratch = new CScratch;
        s_rows = new Rows(GeneratedRows(8000));
        s_db = new std::string(ImportRows(*s_scratch, s_scratch->Path("generated.db"), *s_rows,
                                          "generated.tsv", {"en", "de"}));
        std::istringstream relations(GeneratedRelations(*s_rows));
        LoadRelations(*s_db, relations);
        s_url = new std::string(NewPgDatabase("pgread"));
        s_report = new SPgCopyReport(CopyIntoPostgres(*s_db, *s_url));
    }
    static void TearDownTestSuite() {
        delete s_report;
        delete s_url;
        delete s_db;
        delete s_rows;
        delete s_scratch;
    }
    void SetUp() override { REQUIRE_PG_CLUSTER(); }

    static std::int64_t Copied(const std::string& table) {
        for (const auto& [name, rows] : s_report->tables)
            if (name == table)
                return rows;
        return 0;
    }

    static inline CScratch* s_scratch = nullptr;
    static inline Rows* s_rows = nullptr;
    static inline std::string* s_db = nullptr;
    static inline std::string* s_url = nullptr;
    static inline SPgCopyReport* s_report = nullptr;
};

TEST_F(PgRead, TheCopyHoldsEveryTable) {
    EXPECT_EQ(Copied("keyword"), static_cast<std::int64_t>(s_rows->size()));
    for (const char* table : {"import_log", "spelling_word", "related_word", "related_form",
                              "related_basis", "related_member", "related_link"})
        EXPECT_GT(Copied(table), 0) << table;
}

// The terms in kShards shares, each a test of its own, so that they run side by side; the
// instrumented builds compare every third term of each.
constexpr std::size_t kShards = 8;
#ifdef TARVELO_SLOW_BUILD
constexpr std::size_t kEvery = 3;
#else
constexpr std::size_t kEvery = 1;
#endif

class PgReadShare : public PgRead, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PgReadShare, EveryPageIsTheSameByteForByte) {
    const std::vector<std::string> all = GeneratedTerms(*s_rows);
    ASSERT_GT(all.size(), 2000u);
    std::vector<std::string> terms;
    for (std::size_t i = GetParam(); i < all.size(); i += kShards * kEvery)
        terms.push_back(all[i]);
    const SComparison comparison = CompareAll(*s_db, *s_url, terms);
    EXPECT_TRUE(comparison.differences.empty()) << Joined(comparison.differences);
    // Pages that show rows, not only empty ones, were compared, corrected and related ones too.
    EXPECT_GT(comparison.withRows, comparison.pages / 4);
    EXPECT_GT(comparison.corrected, 50u / (kShards * kEvery));
    EXPECT_GT(comparison.related, 50u / (kShards * kEvery));
}

INSTANTIATE_TEST_SUITE_P(Share, PgReadShare, ::testing::Range<std::size_t>(0, kShards));

TEST_F(PgRead, ACopyGoesOnlyIntoAnEmptyInventory) {
    try {
        CopyIntoPostgres(*s_db, *s_url);
        FAIL() << "copied into a full inventory";
    } catch (const CInventoryError& error) {
        EXPECT_NE(std::string(error.what()).find("holds an inventory already"), std::string::npos)
            << error.what();
    }
}

// Two keywords of the same count in the wrong order, in a copy of its own: the comparison finds
// it on the pages of their words.
TEST_F(PgRead, TheComparisonCatchesAWrongTieOrder) {
    const std::string url = NewPgDatabase("pgread_fault");
    CopyIntoPostgres(*s_db, url);
    CPgConnection pg(url);
    const CPgResult pair = pg.Exec(
        "SELECT a.id, b.id, a.keyword FROM keyword AS a JOIN keyword AS b"
        " ON b.id = (SELECT min(id) FROM keyword WHERE id > a.id)"
        " WHERE a.count = b.count AND a.count > 0 AND a.words && b.words ORDER BY a.id LIMIT 1");
    ASSERT_EQ(pair.Rows(), 1);
    pg.Exec("UPDATE keyword SET id = -1 WHERE id = $1::bigint", {pair.Text(0, 0)});
    pg.Exec("UPDATE keyword SET id = $1::bigint WHERE id = $2::bigint",
            {pair.Text(0, 0), pair.Text(0, 1)});
    pg.Exec("UPDATE keyword SET id = $1::bigint WHERE id = -1", {pair.Text(0, 1)});
    std::vector<std::string> terms = WordsAsTyped(pair.Text(0, 2));
    EXPECT_FALSE(CompareAll(*s_db, url, terms).differences.empty()) << pair.Text(0, 2);
}

} // namespace
} // namespace tarvelo
