// Imports into PostgreSQL: the same keywords, ranks, index words, spelling words and related
// words as the same imports give an SQLite file; a failed import changes nothing; ids spread out
// again when a gap runs out.

#include "PgInventoryState.h"
#include "PgTestSupport.h"
#include "TestSupport.h"

#include "service/src/inventory/Import.h"
#include "service/src/inventory/InventoryError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>

namespace tarvelo {
namespace {

using test::CScratch;

struct SFile {
    std::string name, bytes;
};

// One import: its files, and the languages --language gives (none: chosen by the import).
struct SImport {
    std::vector<SFile> files;
    std::vector<std::string> languages = {};
};

// Google Keyword Planner's UTF-16 export: title lines, ranges, a row with no data.
SFile PlannerFile() {
    return {"planner.csv",
            test::Utf16le("Keyword Stats 2024-05-01 at 10_00_00\r\nAll locations\r\n"
                          "Keyword\tCurrency\tAvg. monthly searches\tThree month change\r\n"
                          "red shoes\tEUR\t10K \xE2\x80\x93 100K\t0%\r\n"
                          "blue shoes\tEUR\t1K \xE2\x80\x93 10K\t0%\r\n"
                          "green shoes\tEUR\t--\t\r\n"
                          "caf\xC3\xA9 shoes\tEUR\t590\t\r\n")};
}

// A comma-separated export with refused rows (markup, no number) and a keyword of the planner's.
SFile CsvFile() {
    return {"semrush.csv", "Keyword,Intent,Volume\n"
                           "running shoes,commercial,900\n"
                           "<b>bold</b>,informational,5\n"
                           "blue shoes,commercial,lots\n"
                           "caf\xC3\xA9 shoes,commercial,590\n"
                           "shoes for running,commercial,900\n"};
}

// A plain TSV of other languages and scripts, a changed count of "red shoes", ties.
SFile TsvFile() {
    return {"plain.tsv", "Keyword\tCount\n"
                         "red shoes\t15000\n"
                         "laufschuhe damen\t900\n"
                         "\xD0\xBA\xD1\x80\xD0\xBE\xD1\x81\xD1\x81\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB8"
                         " \xD0\xB6\xD0\xB5\xD0\xBD\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB5\t3000\n"
                         "Schuhe kaufen\t900\n"
                         "shoes shoes\t1\n"};
}

// Words used alike ("espresso", "latte", "cappuccino": with "machine", "cup", "recipe"), never
// together: related words.
SFile RelatedFile() {
    std::string tsv = "Keyword\tCount\n";
    int count = 100;
    for (const char* drink : {"espresso", "latte", "cappuccino"})
        for (const char* use : {"machine", "cup", "recipe", "maker"})
            tsv += std::string(drink) + " " + use + "\t" + std::to_string(count--) + "\n";
    return {"related.tsv", tsv + "hot espresso\t50\nhot latte\t40\n"};
}

// Many keywords with many ties, and a few of them again with other counts.
SFile ManyFile(const std::string& name, int keywords, int step) {
    std::string tsv = "Keyword\tCount\n";
    for (int i = 0; i < keywords; i += step)
        tsv += "keyword " + std::to_string(i) + " shoes\t" + std::to_string((i * 7 + step) % 50) +
               "\n";
    return {name, tsv};
}

SImportResult Import(const CScratch& scratch, const std::string& target, const SImport& import) {
    std::vector<std::string> paths;
    for (const SFile& file : import.files)
        paths.push_back(scratch.Write(file.name, file.bytes));
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    options.languages = import.languages;
    // The report counts the keywords Windows-1252 cannot write (the Cyrillic ones).
    options.servedCodePage = "1252";
    return ImportFiles(target, paths, options, nullptr);
}

TEST(PgImport, SameImportsGiveWhatTheSqliteFileHolds) {
    REQUIRE_PG_CLUSTER();
    const struct {
        const char* what;
        std::vector<SImport> imports;
    } cases[] = {
        {"one file an import",
         {{{PlannerFile()}}, {{CsvFile()}}, {{TsvFile()}}, {{RelatedFile()}}}},
        {"the files in one import", {{{PlannerFile(), CsvFile(), TsvFile()}}}},
        {"languages given, kept, then changed",
         {{{TsvFile()}, {"de", "en"}}, {{PlannerFile()}}, {{CsvFile()}, {"en"}}}},
        {"small imports merged into a larger inventory",
         {{{ManyFile("many.tsv", 400, 1), RelatedFile()}},
          {{ManyFile("some.tsv", 400, 37)}},
          {{ManyFile("few.tsv", 400, 101), TsvFile()}}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScratch scratch;
        const std::string db = scratch.Path("inventory.db");
        const std::string url = test::NewPgDatabase("same" + std::to_string(n++));
        for (const SImport& import : c.imports) {
            const SImportResult sqlite = Import(scratch, db, import);
            const SImportResult pg = Import(scratch, url, import);
            EXPECT_EQ(FormatReport(pg), FormatReport(sqlite));
            EXPECT_EQ(pg.relatedComputed, sqlite.relatedComputed);
        }
        const test::SInventoryState state = test::SqliteState(db);
        EXPECT_EQ(test::PgState(url), state);
        EXPECT_FALSE(state.basis.empty());
    }
}

TEST(PgImport, AFailedImportChangesNothing) {
    REQUIRE_PG_CLUSTER();
    CScratch scratch;
    const std::string url = test::NewPgDatabase("failed");
    Import(scratch, url, {{PlannerFile()}});
    const test::SInventoryState before = test::PgState(url);
    CPgConnection connection(url);
    const auto logged = [&] {
        return connection.Exec("SELECT count(*) FROM import_log").Int(0, 0);
    };
    EXPECT_EQ(logged(), 1);

    // A file that cannot be read after one that can.
    const std::string folder = scratch.Path("folder");
    std::system(("mkdir -p '" + folder + "'").c_str());
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    EXPECT_THROW(
        ImportFiles(url, {scratch.Write("plain.tsv", TsvFile().bytes), folder}, options, nullptr),
        CImportError);
    EXPECT_EQ(test::PgState(url), before);

    // The server fails the import, or ends its connection, after its keywords went in.
    const char* failures[] = {
        "RAISE EXCEPTION 'the disk is full'",
        "PERFORM pg_terminate_backend(pg_backend_pid())",
    };
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        connection.ExecScript(("CREATE OR REPLACE FUNCTION fail() RETURNS trigger AS $$ BEGIN " +
                               std::string(failure) +
                               "; RETURN NEW; END $$ LANGUAGE plpgsql;"
                               "CREATE OR REPLACE TRIGGER failing BEFORE INSERT ON import_log"
                               " FOR EACH ROW EXECUTE FUNCTION fail()")
                                  .c_str());
        EXPECT_THROW(Import(scratch, url, {{TsvFile(), CsvFile()}, {"de"}}), CInventoryError);
        EXPECT_EQ(test::PgState(url), before);
    }
    connection.ExecScript("DROP TRIGGER failing ON import_log");
    EXPECT_EQ(logged(), 1);
}

// Each import ranks one keyword just below "high" and above the one before: every import halves
// the gap above it, until none is left.
TEST(PgImport, IdsSpreadOutAgainWhenAGapRunsOut) {
    REQUIRE_PG_CLUSTER();
    CScratch scratch;
    const std::string db = scratch.Path("inventory.db");
    const std::string url = test::NewPgDatabase("respread");
    const SImport first{{{"first.tsv", "Keyword\tCount\nhigh\t1000\nlow\t1\n"}}};
    Import(scratch, db, first);
    Import(scratch, url, first);
    CPgConnection connection(url);
    const auto offGrid = [&] {
        return connection.Exec("SELECT count(*) FROM keyword WHERE id % 8192 <> 0").Int(0, 0);
    };
    for (int i = 0; i < 14; ++i) {
        const SImport next{{{"next.tsv", "Keyword\tCount\nword " + std::to_string(i) + "\t" +
                                             std::to_string(500 + i) + "\n"}}};
        Import(scratch, db, next);
        Import(scratch, url, next);
        if (i == 12) {
            EXPECT_EQ(offGrid(), 13) << "each import took half of the gap left";
        }
    }
    EXPECT_EQ(offGrid(), 0) << "the fourteenth import found no gap: every id spread out again";
    EXPECT_EQ(test::PgState(url), test::SqliteState(db));
}

// The commands that take imports back need what only an SQLite file keeps: they say so, and
// touch nothing (the URL names no server at all).
TEST(PgImport, CommandsOfSqliteOnlySaySo) {
    CScratch scratch;
    const std::string url = "postgresql:///nowhere?host=" + scratch.Path("none");
    for (const char* command : {"imports", "forget 1", "start-over --yes"}) {
        SCOPED_TRACE(command);
        const std::string out = scratch.Path("out");
        const int status = std::system((std::string(TARVELO_SUGGEST_EXE) + " --db '" + url + "' " +
                                        command + " >'" + out + "' 2>&1 </dev/null")
                                           .c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(out);
        const std::string said(std::istreambuf_iterator<char>(in), {});
        const std::string name = std::string(command).substr(0, std::string(command).find(' '));
        EXPECT_NE(said.find(name + " works on SQLite inventories; "), std::string::npos) << said;
    }
}

// A URL may carry a password: the import says where it went without it (the cluster trusts its
// socket, so any password connects).
TEST(PgImport, ItsReportNeverShowsThePassword) {
    REQUIRE_PG_CLUSTER();
    CScratch scratch;
    std::string url = test::NewPgDatabase("password");
    url.replace(url.find(":///"), 4, "://tarvelo:hush-hush@/");
    const std::string file = scratch.Write("k.tsv", "Keyword\tSearch volume\nyak wool\t320\n");
    const std::string out = scratch.Path("out");
    const int status =
        std::system((std::string(TARVELO_SUGGEST_EXE) + " --db '" + url +
                     "' import --no-progress '" + file + "' >'" + out + "' 2>&1 </dev/null")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    std::ifstream in(out);
    const std::string said(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_NE(said.find("imported into postgresql://"), std::string::npos) << said;
    EXPECT_EQ(said.find("hush-hush"), std::string::npos) << said;
}

} // namespace
} // namespace tarvelo
