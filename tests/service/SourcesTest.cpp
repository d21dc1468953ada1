// Where each keyword came from (Sources.h), and the imports taken back and started over
// (Imports.h): what each import stores, an inventory made before sources were kept, and the
// inventory that taking an import back leaves.

#include "TestSupport.h"

#include "service/src/export/Progress.h"
#include "service/src/inventory/Imports.h"
#include "service/src/inventory/RankedIds.h"
#include "service/src/inventory/Sources.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <tuple>

using namespace tarvelo;
using namespace tarvelo::test;

using Pairs = std::vector<std::pair<std::string, std::int64_t>>;

namespace {

// keyword, file name, count: every source row, in that order.
using SourceRow = std::tuple<std::string, std::string, std::int64_t>;

std::vector<SourceRow> SourceRows(const std::string& db) {
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CStatement rows(inventory.Handle(),
                    "SELECT s.keyword, f.name, s.count FROM keyword_source AS s"
                    " JOIN import_file AS f ON f.id = s.file_id ORDER BY s.keyword, f.name");
    std::vector<SourceRow> read;
    while (rows.Step())
        read.emplace_back(rows.Text(0), rows.Text(1), rows.Int(2));
    return read;
}

std::vector<SImportRecord> Imports(const std::string& db) {
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    return ListImports(inventory);
}

SImportOptions Quiet() {
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    return options;
}

std::string Tsv(const Rows& rows) {
    std::string tsv = "Keyword\tCount\n";
    for (const auto& [keyword, count] : rows)
        tsv += keyword + "\t" + std::to_string(count) + "\n";
    return tsv;
}

SForgetResult Forget(const std::string& db, std::int64_t id) {
    CProgress progress(nullptr);
    return ForgetImport(db, id, progress);
}

std::shared_ptr<const SKeywordMetrics> Metrics(double cpc, const std::string& currency) {
    auto metrics = std::make_shared<SKeywordMetrics>();
    metrics->cpc = cpc;
    metrics->currency = currency;
    return metrics;
}

} // namespace

// Two files of one import, a keyword in both and twice in one: each file keeps its own row (the
// highest of its own counts), the inventory the highest of the files', under the names given.
TEST(Sources, EachFileKeepsItsOwnRowsAndTheInventoryTheHighestCount) {
    CScratch scratch;
    const std::string db = scratch.Path("inventory.db");
    SImportOptions options = Quiet();
    options.names = {"upload-a.csv", "upload-b.csv"};
    options.note = "monthly searches";
    const SImportResult result =
        ImportFiles(db,
                    {scratch.Write("a.tsv", Tsv({{"red shoe", 5}, {"red shoe", 7}, {"blue", 3}})),
                     scratch.Write("b.tsv", Tsv({{"red shoe", 6}, {"green", 2}, {"green", 1}}))},
                    options, nullptr);
    EXPECT_EQ(SourceRows(db), (std::vector<SourceRow>{{"blue", "upload-a.csv", 3},
                                                      {"green", "upload-b.csv", 2},
                                                      {"red shoe", "upload-a.csv", 7},
                                                      {"red shoe", "upload-b.csv", 6}}));
    EXPECT_EQ(StoredRows(db), (Pairs{{"red shoe", 7}, {"blue", 3}, {"green", 2}}));
    EXPECT_EQ(result.files[0].duplicates, 1);
    EXPECT_EQ(result.files[1].duplicates, 2) << "one within the file, one of the file before";
    const std::vector<SImportRecord> imports = Imports(db);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].id, result.importId);
    EXPECT_FALSE(imports[0].before);
    EXPECT_EQ(imports[0].note, "monthly searches");
    EXPECT_EQ(imports[0].added, 3);
    EXPECT_EQ(imports[0].keywords, 3);
    ASSERT_EQ(imports[0].files.size(), 2u);
    EXPECT_EQ(imports[0].files[0].name, "upload-a.csv");
    EXPECT_EQ(imports[0].files[0].format, "plain TSV");
    EXPECT_EQ(imports[0].files[0].rows, 3);
    EXPECT_EQ(imports[0].files[1].rows, 3);
    EXPECT_EQ(SourcesBroken(db), "");
}

// Within one file the highest count wins and its further columns go with it; rows of other
// files are kept, each with its file's index.
TEST(Sources, OneRowPerKeywordAndFileWithTheHighestCountsColumns) {
    const struct {
        const char* name;
        // keyword, count, cpc (0: no columns), file
        std::vector<std::tuple<std::string, std::int64_t, double, std::uint32_t>> rows, kept;
        std::int64_t duplicates;
    } cases[] = {
        {"a higher count later", {{"a", 1, 1.5, 0}, {"a", 4, 2.5, 0}}, {{"a", 4, 2.5, 0}}, 1},
        {"a lower count later", {{"a", 4, 2.5, 0}, {"a", 1, 1.5, 0}}, {{"a", 4, 2.5, 0}}, 1},
        {"a tie keeps the first", {{"a", 4, 2.5, 0}, {"a", 4, 1.5, 0}}, {{"a", 4, 2.5, 0}}, 1},
        {"a plain row after one with columns",
         {{"a", 1, 1.5, 0}, {"a", 3, 0, 0}, {"b", 2, 0, 0}},
         {{"a", 3, 0, 0}, {"b", 2, 0, 0}},
         1},
        {"the same keyword in two files",
         {{"a", 1, 1.5, 0}, {"a", 3, 0, 1}, {"a", 2, 0.5, 1}},
         {{"a", 1, 1.5, 0}, {"a", 3, 0, 1}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SImportRow> rows;
        std::unordered_map<std::string, std::size_t> seen;
        SFileReport report;
        for (std::uint32_t file = 0; file < 2; ++file) {
            const std::size_t first = rows.size();
            for (const auto& [keyword, count, cpc, of] : c.rows)
                if (of == file)
                    rows.push_back({keyword, count, 0, cpc ? Metrics(cpc, "EUR") : nullptr, 7});
            KeepOnePerFile(rows, first, file, seen, report);
        }
        std::vector<std::tuple<std::string, std::int64_t, double, std::uint32_t>> kept;
        for (const SImportRow& row : rows)
            kept.emplace_back(row.keyword, row.count, row.metrics ? *row.metrics->cpc : 0,
                              row.file);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(report.duplicates, c.duplicates);
    }
}

// Every further column in its column, NULL where the export had none; a row the gate refuses
// (a key past 200 bytes) is no source.
TEST(Sources, TheFurtherColumnsAreStoredWithEachRow) {
    CScratch scratch;
    const std::string db = scratch.Path("inventory.db");
    auto full = std::make_shared<SKeywordMetrics>();
    full->cpc = 1.25;
    full->currency = "USD";
    full->competition = "High";
    full->competitionIndex = 87;
    full->difficulty = 42.5;
    full->intent = "Commercial, Transactional";
    full->monthly = "2026-01=1200 2026-02=1300";
    full->clicks = 31;
    full->impressions = 900;
    full->ctr = 3.4;
    full->position = 2.5;
    auto some = std::make_shared<SKeywordMetrics>();
    some->clicks = 0;
    some->intent = "Informational";
    std::vector<SImportRow> rows = {{"coffee", 90, 1, full, 0},
                                    {"tea", 40, 2, nullptr, 0},
                                    {"tea", 50, 1, some, 1},
                                    {std::string(201, 'k'), 10, 3, full, 1}};
    {
        CInventory inventory(db, CInventory::EMode::ReadWrite);
        SImportResult result;
        result.files.resize(2);
        result.files[0].path = "first.csv";
        result.files[1].path = "second.csv";
        CProgress progress(nullptr);
        StoreRows(inventory, rows, Quiet(), result, progress);
        EXPECT_EQ(result.refusedStoredCount, 1);
    }
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CStatement read(inventory.Handle(),
                    "SELECT s.keyword || ' ' || f.name, quote(cpc), quote(s.currency),"
                    " quote(competition), quote(competition_index), quote(difficulty),"
                    " quote(intent), quote(monthly), quote(clicks), quote(impressions), quote(ctr),"
                    " quote(position) FROM keyword_source AS s JOIN import_file AS f"
                    " ON f.id = s.file_id ORDER BY 1");
    std::map<std::string, std::vector<std::string>> stored;
    while (read.Step())
        for (int column = 1; column <= 11; ++column)
            stored[read.Text(0)].push_back(read.Text(column));
    const std::vector<std::string> none(11, "NULL");
    EXPECT_EQ(stored,
              (std::map<std::string, std::vector<std::string>>{
                  {"coffee first.csv",
                   {"1.25", "'USD'", "'High'", "87.0", "42.5", "'Commercial, Transactional'",
                    "'2026-01=1200 2026-02=1300'", "31", "900", "3.4", "2.5"}},
                  {"tea first.csv", none},
                  {"tea second.csv",
                   {"NULL", "NULL", "NULL", "NULL", "NULL", "'Informational'", "NULL", "0", "NULL",
                    "NULL", "NULL"}}}));
    CStatement count(inventory.Handle(), "SELECT count FROM keyword WHERE keyword = 'tea'");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), 50);
}

// The rows of the one file of that name, in rank order.
Pairs RowsOfFile(const std::string& db, const std::string& name) {
    std::vector<SRanked> ranked;
    for (const auto& [keyword, file, count] : SourceRows(db))
        if (file == name)
            ranked.push_back({0, keyword, count});
    std::sort(ranked.begin(), ranked.end(), RanksBefore);
    Pairs rows;
    for (const SRanked& row : ranked)
        rows.emplace_back(row.keyword, row.count);
    return rows;
}

// An inventory that held keywords before it kept their sources (a user's, made by an earlier
// program; the older formats, converted by this import) gets one import standing for them,
// keyed as the inventory keys them now. Taking the new import back gives them back as they
// were; taking the one before back leaves the new import's keywords only.
TEST(Sources, AnInventoryMadeWithoutSourcesGetsAnImportForItsKeywords) {
    const struct {
        const char* name;
        const char* fixture; // nullptr: made by an import, its source tables dropped
        bool rekeyed;        // its keys change with its format
        bool forgetBefore;
    } cases[] = {
        {"made without sources", nullptr, false, false},
        {"made without sources, its keywords before taken back", nullptr, false, true},
        {"format 2, re-keyed", "format-2.db", true, false},
        {"format 3", "format-3.db", false, false},
        {"format 3, its keywords before taken back", "format-3.db", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScratch scratch;
        const std::string db = scratch.Path("inventory.db");
        if (c.fixture) {
            std::filesystem::copy_file(std::string(TARVELO_FIXTURES "/") + c.fixture, db);
        } else {
            MakeInventory(scratch, {{"coffee", 9}, {"coffee beans", 4}, {"tea", 2}});
            CInventory inventory(db, CInventory::EMode::ReadWrite);
            inventory.Exec("DROP TABLE keyword_source; DROP TABLE import_file; DROP TABLE import");
        }
        const Pairs held = StoredRows(db);
        ImportRows(scratch, db, {{"run shoe", 50}, {"coffee", 1}}, "new.tsv");
        EXPECT_EQ(SourcesBroken(db), "");
        const Pairs keyedBefore = RowsOfFile(db, kHeldBeforeName);
        if (!c.rekeyed) {
            EXPECT_EQ(keyedBefore, held);
        }
        EXPECT_EQ(keyedBefore.size(), held.size());
        const std::vector<SImportRecord> imports = Imports(db);
        ASSERT_EQ(imports.size(), 2u);
        const SImportRecord& before = imports[1];
        EXPECT_TRUE(before.before);
        ASSERT_EQ(before.files.size(), 1u);
        EXPECT_EQ(before.files[0].name, kHeldBeforeName);
        const bool hadCoffee = std::count_if(keyedBefore.begin(), keyedBefore.end(),
                                             [](const auto& row) { return row.first == "coffee"; });
        EXPECT_EQ(before.keywords, static_cast<std::int64_t>(held.size()) - hadCoffee);
        EXPECT_EQ(imports[0].keywords, 2);

        const SForgetResult forgotten = Forget(db, c.forgetBefore ? before.id : imports[0].id);
        EXPECT_EQ(SourcesBroken(db), "");
        const Pairs expected =
            c.forgetBefore ? Pairs{{"run shoe", 50}, {"coffee", 1}} : keyedBefore;
        EXPECT_EQ(StoredRows(db), expected);
        EXPECT_EQ(forgotten.keywordsAfter, static_cast<std::int64_t>(expected.size()));
        // What only the forgotten import held leaves.
        EXPECT_EQ(forgotten.removed,
                  (c.forgetBefore ? static_cast<std::int64_t>(held.size()) : 2) - hadCoffee);
        EXPECT_EQ(forgotten.restored, c.forgetBefore ? 0 : hadCoffee);
        EXPECT_EQ(Imports(db).size(), 1u);
    }
}

// An id the inventory has no import of, in an inventory with imports, one without sources yet,
// and where there is no inventory: refused by the same words, and nothing changes.
TEST(Sources, ForgettingAnUnknownImportChangesNothing) {
    const struct {
        const char* name;
        std::int64_t id;
        bool sources, exists;
    } cases[] = {
        {"an id past the last", 3, true, true}, {"no id", 0, true, true},
        {"a negative id", -1, true, true},      {"an inventory without sources", 1, false, true},
        {"no inventory", 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScratch scratch;
        const std::string db = scratch.Path("inventory.db");
        if (c.exists) {
            MakeInventory(scratch, {{"coffee", 9}, {"tea", 2}});
            ImportRows(scratch, db, {{"coffee", 3}}, "more.tsv");
        }
        if (c.exists && !c.sources) {
            CInventory inventory(db, CInventory::EMode::ReadWrite);
            inventory.Exec("DROP TABLE keyword_source; DROP TABLE import_file; DROP TABLE import");
        }
        try {
            Forget(db, c.id);
            ADD_FAILURE() << "no error";
        } catch (const CImportError& error) {
            EXPECT_EQ(std::string(error.what()), "there is no import " + std::to_string(c.id) +
                                                     " (see `tarvelo-suggest imports`)");
        }
        if (c.exists) {
            EXPECT_EQ(StoredRows(db), (Pairs{{"coffee", 3}, {"tea", 2}}));
        } else {
            EXPECT_FALSE(FileExists(db)) << "forget made an inventory";
        }
    }
}

// Starting over while a reader has the inventory open: a consistent copy beside it, then the
// same file emptied, which the reader goes on reading; an import fills it again.
TEST(Sources, StartingOverKeepsACopyAndEmptiesTheFileInPlace) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"coffee beans", 9}, {"coffee", 5}, {"tea", 2}});
    std::istringstream relations("member\t1\tcoffee\nmember\t1\ttea\n");
    LoadRelations(db, relations);
    SFileIdentity before;
    ASSERT_TRUE(FileIdentityOf(db, before));
    CInventory reader(db, CInventory::EMode::ReadOnly);
    EXPECT_EQ(reader.Lookup("coffee", 10).rows.size(), 1u);
    EXPECT_FALSE(reader.RelatedKeywords("coffee", 10).empty());

    const SStartOverResult result = StartOver(db);
    EXPECT_EQ(result.keywordsBefore, 3);
    const std::string name = std::filesystem::u8path(result.copyPath).filename().u8string();
    EXPECT_EQ(name.rfind("inventory-before-start-over-", 0), 0u) << name;
    EXPECT_EQ(std::filesystem::u8path(result.copyPath).parent_path(),
              std::filesystem::u8path(db).parent_path());
    EXPECT_EQ(StoredRows(result.copyPath), (Pairs{{"coffee beans", 9}, {"coffee", 5}, {"tea", 2}}));
    EXPECT_EQ(Imports(result.copyPath).size(), 1u);

    SFileIdentity after;
    ASSERT_TRUE(FileIdentityOf(db, after));
    EXPECT_TRUE(after == before) << "the inventory is another file now";
    const SLookup emptied = reader.Lookup("coffee", 10);
    EXPECT_FALSE(emptied.seedFound);
    EXPECT_TRUE(emptied.rows.empty());
    EXPECT_TRUE(reader.CorrectedTerm("cofee").empty()) << "the spelling table kept its words";
    EXPECT_TRUE(reader.RelatedKeywords("coffee", 10).empty());
    EXPECT_TRUE(StoredRows(db).empty());
    EXPECT_TRUE(Imports(db).empty());
    EXPECT_TRUE(reader.Stats().imports.empty());

    // A second start over in the same second keeps its copy apart.
    const SStartOverResult again = StartOver(db);
    EXPECT_NE(again.copyPath, result.copyPath);

    ImportRows(scratch, db, {{"green tea", 4}}, "again.tsv");
    EXPECT_EQ(reader.Lookup("tea", 10).rows.size(), 1u);
    EXPECT_EQ(SourcesBroken(db), "");
}
