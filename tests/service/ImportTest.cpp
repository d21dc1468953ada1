#include "TestSupport.h"

#include "service/src/export/Cells.h"

#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Unshown.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

struct SParsed {
    std::vector<SImportRow> rows;
    SFileReport report;
};

SParsed Parse(const std::string& bytes, std::optional<std::int64_t> missingAs = {}) {
    SParsed parsed;
    SImportOptions options;
    options.missingAs = missingAs;
    ParseInventoryFile(bytes, options, parsed.rows, parsed.report);
    return parsed;
}

std::vector<std::pair<std::string, std::int64_t>> Pairs(const SParsed& parsed) {
    std::vector<std::pair<std::string, std::int64_t>> pairs;
    for (const SImportRow& row : parsed.rows)
        pairs.emplace_back(row.keyword, row.count);
    return pairs;
}

using Pairs_t = std::vector<std::pair<std::string, std::int64_t>>;

std::vector<std::int64_t> RefusedLines(const SParsed& parsed) {
    std::vector<std::int64_t> lines;
    for (const SLineNote& note : parsed.report.refused)
        lines.push_back(note.line);
    return lines;
}

// A file of 400,000 keywords: its import takes long enough to be stopped half way.
std::string BigImportFile(const CScratch& scratch) {
    std::string big = "Keyword\tCount\n";
    for (int i = 0; i < 400000; ++i)
        big += "generated keyword " + std::to_string(i) + "\t" + std::to_string(i % 977) + "\n";
    return scratch.Write("big.tsv", big);
}

struct SKilledImport {
    bool killed = false; // false if the import ended before it was killed
    std::string seen;    // its progress up to then
};

// Runs the program's `import --progress file` into db and kills it as soon as its progress
// names one of these stages.
SKilledImport KillImportAt(const std::string& db, const std::string& file,
                           const std::vector<std::string>& stages) {
    SKilledImport result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        result.seen = "no pipe";
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        execl(TARVELO_SUGGEST_EXE, TARVELO_SUGGEST_EXE, "--db", db.c_str(), "import", "--progress",
              file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    const auto reached = [&] {
        return std::any_of(stages.begin(), stages.end(), [&](const std::string& stage) {
            return result.seen.find(stage) != std::string::npos;
        });
    };
    char buffer[256];
    while (!reached()) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.seen.append(buffer, n);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    result.killed = WIFSIGNALED(status);
    return result;
}

} // namespace

TEST(Import, KeywordPlannerUtf16WithTitlesRangesAndNoData) {
    const std::string text = "Keyword Stats 2024-05-01 at 10_00_00\r\n"
                             "All locations\r\n"
                             "Keyword\tCurrency\tAvg. monthly searches\tThree month change\r\n"
                             "red shoes\tEUR\t10K \xE2\x80\x93 100K\t0%\r\n"
                             "blue shoes\tEUR\t1K \xE2\x80\x93 10K\t0%\r\n"
                             "green shoes\tEUR\t--\t\r\n"
                             "caf\xC3\xA9 shoes\tEUR\t590\t\r\n";
    const SParsed parsed = Parse(Utf16le(text));
    EXPECT_EQ(parsed.report.format, "Google Keyword Planner");
    EXPECT_EQ(parsed.report.encoding, "UTF-16LE (byte order mark)");
    EXPECT_EQ(parsed.report.delimiter, "tab");
    EXPECT_EQ(parsed.report.headerLine, 3);
    EXPECT_EQ(parsed.report.countColumn, "Avg. monthly searches");
    EXPECT_EQ(Pairs(parsed),
              (Pairs_t{{"red shoes", 10000}, {"blue shoes", 1000}, {"caf\xC3\xA9 shoes", 590}}));
    EXPECT_EQ(parsed.report.noData, (std::vector<std::int64_t>{6}));
    EXPECT_EQ(parsed.report.rowsRead, 4);
    bool rangeNoted = false, titlesNoted = false;
    for (const auto& [what, n] : parsed.report.assumed) {
        rangeNoted |= what.find("lower bound") != std::string::npos && n == 2;
        titlesNoted |= what.find("2 line(s) before the header") != std::string::npos;
    }
    EXPECT_TRUE(rangeNoted);
    EXPECT_TRUE(titlesNoted);
    // With --missing-as the no-data row stays, and that is said.
    EXPECT_EQ(Parse(Utf16le(text), 5).rows.size(), 4u);
}

TEST(Import, SemrushCsvWithQuotedCommasAndLineBreaks) {
    const std::string text = "\xEF\xBB\xBF"
                             "Keyword,Intent,Volume,Trend,Keyword Difficulty,CPC (USD)\n"
                             "\"shoes, red\",commercial,\"1,200\",\"0.1,0.2\",40,1.2\n"
                             "\"say \"\"hi\"\"\",informational,90,,10,0\n"
                             "\"two\nlines\",informational,80,,10,0\n"
                             "after,informational,70,,10,0\n";
    const SParsed parsed = Parse(text);
    EXPECT_EQ(parsed.report.format, "Semrush");
    EXPECT_EQ(parsed.report.encoding, "UTF-8 (byte order mark)");
    EXPECT_EQ(parsed.report.delimiter, "comma");
    EXPECT_EQ(Pairs(parsed), (Pairs_t{{"shoes, red", 1200}, {"say \"hi\"", 90}, {"after", 70}}));
    // The keyword with a line break is refused, at the line it starts on.
    EXPECT_EQ(RefusedLines(parsed), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(parsed.rows.back().line, 6);
}

TEST(Import, AhrefsSearchConsoleAndHeaderAliases) {
    const SParsed ahrefs = Parse("\"#\",\"Keyword\",\"Country\",\"Difficulty\",\"Volume\",\"CPC\","
                                 "\"Parent Keyword\",\"Global volume\"\n"
                                 "1,\"running shoes\",\"us\",60,\"25000\",1.5,\"shoes\",90000\n");
    EXPECT_EQ(ahrefs.report.format, "Ahrefs");
    EXPECT_EQ(Pairs(ahrefs), (Pairs_t{{"running shoes", 25000}}));

    const SParsed console =
        Parse("Top queries,Clicks,Impressions,CTR,Position\nshoe shop,12,3400,0.3%,4.5\n");
    EXPECT_EQ(console.report.format, "Google Search Console");
    EXPECT_EQ(console.report.countColumn, "Impressions");
    EXPECT_EQ(Pairs(console), (Pairs_t{{"shoe shop", 3400}}));

    const SParsed aliases = Parse("Search Term;Search Volume\nFoo;1.500\n");
    EXPECT_EQ(aliases.report.delimiter, "semicolon");
    EXPECT_EQ(Pairs(aliases), (Pairs_t{{"foo", 1500}}));

    const SParsed headerless = Parse("alpha\t10\nbeta\t20\n");
    EXPECT_EQ(headerless.report.headerLine, 0);
    EXPECT_EQ(Pairs(headerless), (Pairs_t{{"alpha", 10}, {"beta", 20}}));
}

TEST(Import, Windows1252FallbackAndRefusedRows) {
    const std::string longKeyword(201, 'k');
    const std::string text = "keyword,count\n"
                             "caf\xE9,5\n"     // line 2: Windows-1252
                             "<b>bold</b>,5\n" // 3
                             "a>b,5\n"         // 4
                             "tab\there,5\n"   // 5 (comma file: the tab is in the keyword)
                             + longKeyword +
                             ",5\n"          // 6
                             "ok,lots\n"     // 7
                             ",5\n"          // 8
                             "onlykeyword\n" // 9
                             "fine,7\n";     // 10
    const SParsed parsed = Parse(text);
    EXPECT_EQ(parsed.report.encoding, "Windows-1252");
    EXPECT_EQ(Pairs(parsed), (Pairs_t{{"caf\xC3\xA9", 5}, {"fine", 7}}));
    EXPECT_EQ(RefusedLines(parsed), (std::vector<std::int64_t>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_NE(parsed.report.refused[0].reason.find("<"), std::string::npos);
    EXPECT_NE(parsed.report.refused[3].reason.find("200 bytes"), std::string::npos);
    EXPECT_NE(parsed.report.refused[4].reason.find("not a number"), std::string::npos);
}

// Folding writes compatibility forms as plain characters, so the look-alikes of "<" and ">"
// (full-width, small) would become markup in the page: they are refused like "<" and ">".
TEST(Import, LookAlikesOfAngleBracketsAreRefused) {
    const std::string text = "keyword,count\n"
                             "\xEF\xBC\x9C"
                             "b\xEF\xBC\x9E,5\n" // line 2: full-width "＜b＞"
                             "\xEF\xB9\xA4"
                             "i\xEF\xB9\xA5,5\n" // 3: small "﹤i﹥"
                             "a\xEF\xB9\xA5"
                             "b,5\n"     // 4: small "﹥" alone
                             "fine,7\n"; // 5
    const SParsed parsed = Parse(text);
    EXPECT_EQ(Pairs(parsed), (Pairs_t{{"fine", 7}}));
    EXPECT_EQ(RefusedLines(parsed), (std::vector<std::int64_t>{2, 3, 4}));
    for (const SLineNote& note : parsed.report.refused)
        EXPECT_NE(note.reason.find("cannot travel in the page"), std::string::npos) << note.line;
}

// A cell a spreadsheet would take for a formula gets a leading "'" in the CSV download; the
// import takes off exactly such a "'" and no other, so every keyword comes back as it was, one
// that really begins with "'" too.
TEST(Import, SpreadsheetSafeCellsComeBackAsTheyWere) {
    const std::pair<const char*, const char*> cases[] = {
        {"=1+1", "'=1+1"},
        {"+1 phone", "'+1 phone"},
        {"-5 off", "'-5 off"},
        {"@cmd(1)", "'@cmd(1)"},
        {"\tx", "'\tx"},
        {"\rx", "'\rx"},
        {"'=x", "''=x"},
        {"''@x", "'''@x"},
        {"'quoted", "'quoted"},
        {"'", "'"},
        {"''", "''"},
        {"coffee =x", "coffee =x"},
        {"", ""},
        {"e-mail", "e-mail"},
    };
    for (const auto& [cell, safe] : cases) {
        EXPECT_EQ(SpreadsheetSafe(cell), safe) << cell;
        EXPECT_EQ(FromSpreadsheetSafe(safe), cell) << safe;
    }
    const SParsed parsed = Parse("Keyword,Count\n'=1+1,5\n'quoted,3\n\"'@sum(a1)\",2\n");
    EXPECT_EQ(Pairs(parsed), (Pairs_t{{"=1+1", 5}, {"'quoted", 3}, {"@sum(a1)", 2}}));
}

TEST(Import, NoHeaderIsAnError) {
    EXPECT_THROW(Parse("just some words\nand more words\n"), CImportError);
}

TEST(Import, DuplicatesMergeAndLaterImportsReplace) {
    CScratch scratch;
    const std::string a = scratch.Write("a.csv", "Keyword,Volume\nshoes,10\nShoes,30\nboots,5\n");
    const std::string b = scratch.Write("b.csv", "Keyword,Volume\nshoes,20\nsandals,1\n");
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    const std::string db = scratch.Path("inv.db");
    SImportResult first = ImportFiles(db, {a, b}, options, nullptr);
    EXPECT_EQ(first.files[0].duplicates, 1);
    EXPECT_EQ(first.files[1].duplicates, 1);
    EXPECT_EQ(first.keywordsAfter, 3);
    {
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        const SLookup lookup = inventory.Lookup("shoes", 10);
        EXPECT_EQ(lookup.seed.count, 30); // the highest of one import
    }
    const std::string c = scratch.Write("c.csv", "Keyword,Volume\nshoes,2\n");
    SImportResult second = ImportFiles(db, {c}, options, nullptr);
    EXPECT_EQ(second.updated, 1);
    EXPECT_EQ(second.added, 0);
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    EXPECT_EQ(inventory.Lookup("shoes", 10).seed.count, 2); // a later import replaces
    EXPECT_EQ(inventory.Stats().imports.size(), 3u);
}

TEST(Import, AllOrNothingAcrossFiles) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"old keyword", 1}});
    const std::string good = scratch.Write("good.csv", "Keyword,Volume\nnew keyword,10\n");
    const std::string bad = scratch.Write("bad.csv", "no header in here\n");
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    EXPECT_THROW(ImportFiles(db, {good, bad}, options, nullptr), CImportError);
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    EXPECT_EQ(inventory.Stats().keywords, 1);
    EXPECT_FALSE(inventory.Lookup("new keyword", 10).seedFound);
}

TEST(Import, KilledImportLeavesTheInventoryAsItWas) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"old keyword", 7}, {"another", 3}});
    // Killed while storing or indexing, inside its transaction.
    const SKilledImport import = KillImportAt(db, BigImportFile(scratch), {"storing", "indexing"});
    ASSERT_TRUE(import.killed) << "the import ended before it was killed: " << import.seen;

    CInventory inventory(db, CInventory::EMode::ReadOnly);
    const SStats stats = inventory.Stats();
    EXPECT_EQ(stats.keywords, 2);
    EXPECT_EQ(stats.imports.size(), 1u);
    EXPECT_EQ(inventory.Lookup("old keyword", 10).seed.count, 7);
    CStatement check(inventory.Handle(), "PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
}

TEST(Inventory, MissingAndCorruptDatabasesSayWhy) {
    CScratch scratch;
    try {
        CInventory inventory(scratch.Path("none.db"), CInventory::EMode::ReadOnly);
        FAIL();
    } catch (const CInventoryError& error) {
        EXPECT_NE(std::string(error.what()).find("no inventory at"), std::string::npos);
    }
    const std::string junk = scratch.Write("junk.db", std::string(8192, 'x'));
    try {
        CInventory inventory(junk, CInventory::EMode::ReadOnly);
        FAIL();
    } catch (const CInventoryError& error) {
        EXPECT_NE(std::string(error.what()).find("not a usable inventory"), std::string::npos)
            << error.what();
    }
    // An SQLite database of something else.
    sqlite3* other = nullptr;
    sqlite3_open(scratch.Path("other.db").c_str(), &other);
    sqlite3_exec(other, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    try {
        CInventory inventory(scratch.Path("other.db"), CInventory::EMode::ReadOnly);
        FAIL();
    } catch (const CInventoryError& error) {
        EXPECT_NE(std::string(error.what()).find("not a Tarvelo inventory"), std::string::npos);
    }
    // The program says so at start and fails.
    const std::string command = std::string(TARVELO_SUGGEST_EXE) + " --db " + junk +
                                " serve --port 1 2>" + scratch.Path("err.txt");
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream err(scratch.Path("err.txt"));
    std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("not a usable inventory"), std::string::npos) << message;
}

TEST(Import, FilesThatCannotBeKeywordExportsAreRefusedWhole) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"old keyword", 7}});
    const std::string longLine = "Keyword,Volume\nalpha,1\n" + std::string(2 << 20, 'x') + "\n";
    const struct {
        const char* name;
        std::string path;
        const char* says;
    } cases[] = {
        {"unterminated quote",
         scratch.Write("quote.csv", "Keyword,Volume\nalpha,1\n\"beta,2\ngamma,3\ndelta,4\n"),
         "quoted field opened on line 3 is never closed"},
        {"quoted field past the bound",
         scratch.Write("longquote.csv", "Keyword,Volume\nalpha,1\n\"" + std::string(600000, 'q') +
                                            "\n" + std::string(600000, 'q') + "\n"),
         "quoted field opened on line 3 runs past 1024 KB"},
        {"binary data", scratch.Write("binary.csv", std::string("Keyword,Volume\nal\0pha,1\n", 24)),
         "binary data (a NUL byte on line 2)"},
        {"a line without an end", scratch.Write("line.csv", longLine),
         "line 3 runs past 1024 KB without a line end"},
        {"an endless device", "/dev/zero", "binary data"},
        {"an .xlsx named .csv",
         scratch.Write("book.csv", std::string("PK\x03\x04\x14\0\0\0", 8) + "xl/workbook.xml"),
         "book.csv is a spreadsheet workbook: save it as CSV and import that"},
        {"an .xls",
         scratch.Write("book.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10)),
         "book.xls is a spreadsheet workbook: save it as CSV and import that"},
        {"a zip of CSV files",
         scratch.Write("download.zip", std::string("PK\x03\x04\x14\0\0\0", 8) + "Queries.csv"),
         "download.zip is a zip archive: unpack it and import the CSV files in it"},
        {"an empty file", scratch.Write("empty.csv", ""), "empty.csv is empty"},
        {"white space only", scratch.Write("blank.csv", "\xEF\xBB\xBF \r\n\r\n"),
         "blank.csv is empty"},
    };
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    for (const auto& c : cases) {
        try {
            ImportFiles(db, {c.path}, options, nullptr);
            ADD_FAILURE() << c.name << ": imported";
        } catch (const CImportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
                << c.name << ": " << error.what();
        }
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        EXPECT_EQ(inventory.Stats().keywords, 1) << c.name;
        EXPECT_EQ(inventory.Stats().imports.size(), 1u) << c.name;
    }
    // The command says so and fails.
    const std::string command = std::string(TARVELO_SUGGEST_EXE) + " --db " + db +
                                " import --no-progress " + cases[0].path + " 2>" +
                                scratch.Path("err.txt") + " >/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
}

namespace {

// The inventory's rows in id order, and whether the ids follow the rank and the full-text
// index holds exactly these rows.
struct SRankCheck {
    std::vector<std::pair<std::int64_t, std::string>> ids;
    bool ranked = true;
    bool indexed = true;
};

SRankCheck CheckRanks(const std::string& db) {
    SRankCheck check;
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CStatement rows(inventory.Handle(), "SELECT id, keyword, count FROM keyword ORDER BY id");
    std::int64_t lastCount = 0;
    std::string lastKeyword;
    while (rows.Step()) {
        if (!check.ids.empty() &&
            (rows.Int(2) > lastCount || (rows.Int(2) == lastCount && rows.Text(1) <= lastKeyword)))
            check.ranked = false;
        lastCount = rows.Int(2);
        lastKeyword = rows.Text(1);
        check.ids.emplace_back(rows.Int(0), rows.Text(1));
        // Each keyword is found by its own words, under its own id.
        CStatement fts(inventory.Handle(), "SELECT count(*) FROM keyword_fts(?1) WHERE rowid = ?2");
        fts.Bind(1, FtsQuery(lastKeyword)).Bind(2, rows.Int(0));
        fts.Step();
        check.indexed &= fts.Int(0) == 1;
    }
    CStatement all(inventory.Handle(), "SELECT count(*) FROM keyword_fts('\"w\"')");
    all.Step();
    check.indexed &= all.Int(0) == static_cast<std::int64_t>(check.ids.size());
    return check;
}

SImportResult ImportText(const CScratch& scratch, const std::string& db, const std::string& tsv) {
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    return ImportFiles(db, {scratch.Write("batch.tsv", "Keyword\tCount\n" + tsv)}, options,
                       nullptr);
}

} // namespace

TEST(Import, SmallImportsMoveOnlyTheirOwnRows) {
    CScratch scratch;
    // Every keyword has the word "w", so one query sees the whole index.
    std::string tsv;
    for (int i = 0; i < 2000; ++i)
        tsv += "w k" + std::to_string(i) + "\t" + std::to_string(i % 40) + "\n";
    const std::string db = scratch.Path("inv.db");
    ImportText(scratch, db, tsv);
    const SRankCheck before = CheckRanks(db);
    ASSERT_TRUE(before.ranked);
    ASSERT_TRUE(before.indexed);

    // A new keyword, a changed count, an unchanged one.
    const SImportResult result = ImportText(scratch, db, "w new\t17\nw k5\t1000\nw k6\t6\n");
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(result.keywordsAfter, 2001);
    const SRankCheck after = CheckRanks(db);
    EXPECT_TRUE(after.ranked);
    EXPECT_TRUE(after.indexed);
    EXPECT_EQ(after.ids.front().second, "w k5");
    int moved = 0;
    for (const auto& row : after.ids) {
        const auto it = std::find_if(before.ids.begin(), before.ids.end(),
                                     [&](const auto& old) { return old.second == row.second; });
        moved += it == before.ids.end() || it->first != row.first;
    }
    EXPECT_EQ(moved, 2); // the new keyword and the changed one
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    EXPECT_EQ(inventory.Lookup("w", 1).rows[0].keyword, "w k5");
}

TEST(Import, RepeatedImportsIntoOneGapSpreadTheirNeighboursOut) {
    CScratch scratch;
    const std::string db = scratch.Path("inv.db");
    ImportText(scratch, db, "w a\t5\nw b\t5\nw z\t5\nw c\t9\nw y\t1\n");
    // Each import puts two keywords between the last one placed and "w z": the gap shrinks
    // until the rows around it must be spread out again.
    for (int i = 0; i < 45; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "w m%03d", i);
        ImportText(scratch, db,
                   std::string(name) + "a\t5\n" + name + "b\t5\n" + (i % 3 == 0 ? "w a\t5\n" : ""));
    }
    const SRankCheck check = CheckRanks(db);
    EXPECT_TRUE(check.ranked);
    EXPECT_TRUE(check.indexed);
    ASSERT_EQ(check.ids.size(), 95u);
    EXPECT_EQ(check.ids.front().second, "w c");
    EXPECT_EQ(check.ids.back().second, "w y");
}

TEST(Import, FormatOneInventoriesAreConvertedByTheNextImport) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"w a", 3}, {"w b", 2}, {"w c", 1}});
    {
        // Format 1: ids 1, 2, 3 and no rank index.
        CInventory inventory(db, CInventory::EMode::ReadWrite);
        inventory.Exec("DROP INDEX keyword_rank; UPDATE keyword SET id = -id;"
                       "UPDATE keyword SET id = -id * 0 + (SELECT count(*) FROM keyword AS o"
                       " WHERE o.count > keyword.count) + 1;"
                       "INSERT INTO keyword_fts(keyword_fts) VALUES('delete-all');"
                       "INSERT INTO keyword_fts(rowid, words) SELECT id, keyword FROM keyword;"
                       "PRAGMA user_version=1");
    }
    {
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        EXPECT_EQ(inventory.SchemaVersion(), 1);
        EXPECT_EQ(inventory.Lookup("w", 10).rows.size(), 3u);
    }
    ImportText(scratch, db, "w d\t2\n");
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    EXPECT_EQ(inventory.SchemaVersion(), kSchemaVersion);
    const SRankCheck check = CheckRanks(db);
    EXPECT_TRUE(check.ranked);
    EXPECT_TRUE(check.indexed);
    EXPECT_EQ(check.ids.size(), 4u);
}

namespace {

// An inventory of format 2 as the tables of formats 1 and 2 made it (their keys, their index
// words), from rows in rank order: what a service of that time left behind. Only the keys are
// written as those tables made them; what an import of that time refused is not looked at.
std::string MakeFormatTwoInventory(const CScratch& scratch, const Rows& raw) {
    const std::string db = MakeInventory(scratch, {});
    CInventory inventory(db, CInventory::EMode::ReadWrite);
    CStatement insert(inventory.Handle(),
                      "INSERT INTO keyword(id, keyword, count) VALUES(?1, ?2, ?3)");
    CStatement index(inventory.Handle(), "INSERT INTO keyword_fts(rowid, words) VALUES(?1, ?2)");
    std::int64_t id = 0;
    for (const auto& [keyword, count] : raw) {
        id += std::int64_t(1) << 40;
        insert.Bind(1, id)
            .Bind(2, KeywordKey(keyword, ETextRules::Legacy))
            .Bind(3, std::int64_t(count));
        insert.Step();
        insert.Reset();
        std::string words;
        for (const std::string& word : MatchWords(keyword, ETextRules::Legacy))
            words += (words.empty() ? "" : " ") + word;
        index.Bind(1, id).Bind(2, words);
        index.Step();
        index.Reset();
    }
    inventory.Exec("PRAGMA user_version=2");
    return db;
}

} // namespace

// An inventory of format 2, whose keys and index words the earlier tables made, is read by
// those rules until the next import converts it; converted, keywords that now have one key
// merge with the highest count.
TEST(Import, FormatTwoInventoriesAreReadByTheirRulesAndConverted) {
    CScratch scratch;
    const std::string agiosCapital = "\xCE\x86\xCE\xB3\xCE\xB9\xCE\xBF\xCF\x82"; // Άγιος
    const std::string agios = "\xCE\xAC\xCE\xB3\xCE\xB9\xCE\xBF\xCF\x82";        // άγιος
    const std::string odos = "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82";                 // οδος
    const Rows raw = {{agiosCapital + " beach", 50},
                      {agios + " beach", 40},
                      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 beach", 30}, // ΟΔΟΣ
                      {"Stra\xC3\x9F"
                       "e beach",
                       20},
                      {"red beach", 10}};
    const std::string db = MakeFormatTwoInventory(scratch, raw);
    const auto rowsOf = [&](const std::string& term) {
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        std::vector<std::string> rows;
        const SLookup lookup = inventory.Lookup(term, 10);
        if (lookup.seedFound)
            rows.push_back("seed " + lookup.seed.keyword + " " + std::to_string(lookup.seed.count));
        for (const SMatch& match : lookup.rows)
            rows.push_back(match.keyword + " " + std::to_string(match.count));
        return rows;
    };
    // Meanwhile: served as the tables made it, its own keys found.
    const std::vector<std::string> before = {agiosCapital + " beach 50"};
    EXPECT_EQ(rowsOf(agiosCapital), before);
    EXPECT_EQ(rowsOf("red beach"), (std::vector<std::string>{"seed red beach 10"}));
    EXPECT_EQ(rowsOf("\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83 beach"),
              (std::vector<std::string>{"seed \xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83 beach 30"}));

    const SImportResult result = ImportText(scratch, db, "blue beach\t5\n");
    EXPECT_TRUE(result.converted);
    EXPECT_EQ(result.merged, 1);
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.keywordsAfter, 5);
    EXPECT_NE(FormatReport(result).find("converted the inventory to format 4"), std::string::npos);
    {
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        EXPECT_EQ(inventory.SchemaVersion(), kSchemaVersion);
    }
    EXPECT_TRUE(CheckRanks(db).ranked);
    // Converted: one key for both spellings, the higher count kept; every script folds.
    EXPECT_EQ(rowsOf(agiosCapital), (std::vector<std::string>{agios + " beach 50"}));
    EXPECT_EQ(rowsOf("\xCE\xB1\xCE\xB3\xCE\xB9\xCE\xBF\xCF\x83"),
              (std::vector<std::string>{agios + " beach 50"}));
    EXPECT_EQ(rowsOf("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 BEACH"),
              (std::vector<std::string>{"seed " + odos + " beach 30"}));
    EXPECT_EQ(rowsOf("strasse"), (std::vector<std::string>{"stra\xC3\x9F"
                                                           "e beach 20"}));
    EXPECT_EQ(rowsOf("beach").size(), 5u);
}

// The conversion folds the keys of formats 1 and 2 by the Unicode rules, so the small and
// full-width "<" and ">" that imports of that time took become markup, and a key of ligatures
// grows past 200 bytes. Each re-keyed row passes the import's own check: those it refuses leave
// the keyword table, are kept as they were (with their counts) in the table refused_keyword,
// and the report lists them; no stored keyword holds "<" or ">", none is over 200 bytes.
TEST(Import, TheConversionRefusesWhatAnImportRefusesAndKeepsIt) {
    CScratch scratch;
    const std::string small = "coffee \xEF\xB9\xA4img src=x onerror=alert(1)\xEF\xB9\xA5";
    const std::string fullWidth = "\xEF\xBC\x9C"
                                  "b\xEF\xBC\x9E tea";
    std::string ligatures; // U+FDFA, 3 bytes, is 33 bytes folded
    for (int i = 0; i < 8; ++i)
        ligatures += "\xEF\xB7\xBA ";
    ligatures += "coffee";
    const std::string db =
        MakeFormatTwoInventory(scratch, {{small, 40},
                                         {"coffee shop", 30},
                                         {fullWidth, 20},
                                         {ligatures, 10},
                                         {"\xEF\xBC\xA1\xEF\xBC\xA2 coffee", 5}});
    const SImportResult result = ImportText(scratch, db, "tea\t1\n");
    EXPECT_TRUE(result.converted);
    EXPECT_EQ(result.refusedStoredCount, 3);
    EXPECT_EQ(result.added, 1);
    const Pairs_t stored = StoredRows(db);
    EXPECT_EQ(stored, (Pairs_t{{"coffee shop", 30}, {"ab coffee", 5}, {"tea", 1}}));
    for (const auto& [keyword, count] : stored) {
        EXPECT_EQ(keyword.find_first_of("<>"), std::string::npos) << keyword;
        EXPECT_LE(keyword.size(), kMaxKeywordBytes) << keyword;
    }
    const std::string report = FormatReport(result);
    const std::string said[] = {
        "converted the inventory to format 4",
        "3 keywords of the inventory cannot be stored by these rules and were taken out of it; "
        "each is kept as it was, with its count, in its table refused_keyword",
        "  refused: \"" + small +
            "\" (count 40): the keyword has \"<\" or \">\", which cannot travel in the page",
        "  refused: \"" + fullWidth + "\" (count 20): the keyword has \"<\" or \">\"",
        "  refused: \"" + ligatures + "\" (count 10): the keyword is longer than 200 bytes",
    };
    for (const std::string& text : said)
        EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    // Kept where the user can get them back, as they were: `stats` lists them.
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    Pairs_t refused;
    for (const SRefusedKeyword& row : inventory.Stats().refused)
        refused.emplace_back(row.keyword, row.count);
    EXPECT_EQ(refused, (Pairs_t{{small, 40}, {fullWidth, 20}, {ligatures, 10}}));
    EXPECT_EQ(inventory.Lookup("coffee", 10).rows.size(), 2u);
    const std::string out = scratch.Path("stats.out");
    ASSERT_EQ(
        std::system((std::string(TARVELO_SUGGEST_EXE) + " --db " + db + " stats >" + out).c_str()),
        0);
    std::ifstream printed(out);
    const std::string stats((std::istreambuf_iterator<char>(printed)),
                            std::istreambuf_iterator<char>());
    EXPECT_NE(stats.find("kept aside: 3 keywords of earlier imports that these rules cannot "
                         "store, as they were:"),
              std::string::npos)
        << stats;
    EXPECT_NE(stats.find("\"" + small + "\" (count 40): the keyword has \"<\" or \">\""),
              std::string::npos)
        << stats;
}

// A rebuild stores every row again, and through the same check: a keyword that a file written
// by other means holds ("<" in it) leaves the keyword table for refused_keyword, reported, and
// the counts of the report stay true.
TEST(Import, ARebuildStoresAgainOnlyWhatAnImportWould) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"w a", 5}, {"w b", 3}});
    InsertDirectly(db, "w <x>", 9);
    const SImportResult result = ImportText(scratch, db, "w c\t1\nw d\t2\n");
    EXPECT_EQ(result.refusedStoredCount, 1);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.keywordsAfter, 4);
    EXPECT_EQ(StoredRows(db), (Pairs_t{{"w a", 5}, {"w b", 3}, {"w d", 2}, {"w c", 1}}));
    EXPECT_NE(FormatReport(result).find("  refused: \"w <x>\" (count 9): the keyword has \"<\""),
              std::string::npos)
        << FormatReport(result);
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CStatement kept(inventory.Handle(), "SELECT keyword, count FROM refused_keyword");
    ASSERT_TRUE(kept.Step());
    EXPECT_EQ(kept.Text(0), "w <x>");
    EXPECT_EQ(kept.Int(1), 9);
}

// A file with only a header row converts an inventory of an earlier format without changing a
// count; a file with no text at all is still refused as empty (more often a download that
// failed than a wish to convert).
TEST(Import, AFileWithOnlyAHeaderRowConvertsAnInventory) {
    CScratch scratch;
    const std::string db = MakeFormatTwoInventory(
        scratch, {{"\xCE\x86\xCE\xB3\xCE\xB9\xCE\xBF\xCF\x82", 7}, {"red beach", 3}});
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    EXPECT_THROW(ImportFiles(db, {scratch.Write("empty.csv", "")}, options, nullptr), CImportError);
    const SImportResult result =
        ImportFiles(db, {scratch.Write("header.csv", "Keyword,Count\r\n")}, options, nullptr);
    EXPECT_TRUE(result.converted);
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(StoredRows(db),
              (Pairs_t{{"\xCE\xAC\xCE\xB3\xCE\xB9\xCE\xBF\xCF\x82", 7}, {"red beach", 3}}));
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    EXPECT_EQ(inventory.SchemaVersion(), kSchemaVersion);
}

TEST(Import, AFailedFirstImportLeavesNothingAtThePath) {
    CScratch scratch;
    const std::string file = BigImportFile(scratch);
    const std::string db = scratch.Path("fresh/inventory.db");
    const SKilledImport import = KillImportAt(db, file, {"indexing"});
    ASSERT_TRUE(import.killed) << "the import ended before it was killed: " << import.seen;
    EXPECT_NE(access(db.c_str(), F_OK), 0) << "a killed first import left a file at the path";

    // An empty file (a disk that was full) is taken as no inventory: the next import fills it.
    scratch.Write("fresh/inventory.db", "");
    EXPECT_THROW(CInventory(db, CInventory::EMode::ReadOnly), CInventoryError);
    ImportText(scratch, db, "w a\t1\n");
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    EXPECT_EQ(inventory.Stats().keywords, 1);
}

// Keywords the served code page cannot write are imported (they are the user's), but the
// program never shows them: the report says how many, shows a few, and names a code page that
// shows more of them. Nothing is said when the code page writes them all, or when no code page
// is served.
// How the report tells to serve another code page: on Windows the installed service serves
// the program.
#ifdef _WIN32
constexpr char kAdvice[] = "shows more of them: install the service for it with "
                           "`tarvelo-suggest install --codepage ";
#else
constexpr char kAdvice[] = "shows more of them: serve it with `tarvelo-suggest serve --codepage ";
#endif

TEST(Import, ReportCountsTheKeywordsTheServedCodePageCannotShow) {
    const std::string cyrillic = "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5"; // "coffee" in Russian
    const std::string greek = "\xCE\xBA\xCE\xB1\xCF\x86\xCE\xAD";    // "coffee" in Greek
    const std::string japanese = "\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x92\xE3\x83\xBC"; // kana
    const std::string rows = "coffee\t9\ncaf\xC3\xA9\t8\n" + cyrillic + "\t7\n" + cyrillic +
                             " 2\t6\n" + cyrillic + " 3\t5\n" + cyrillic + " 4\t4\n" + greek +
                             "\t3\n" + japanese + "\t2\n";
    const struct {
        const char* served;
        std::int64_t unshown;
        unsigned better;
        std::vector<std::string> said; // in the report
    } cases[] = {
        {"1252",
         6,    // the Cyrillic ones, Greek and kana: 932 writes them all, but 1251 the most of
         1251, // the single-byte ones
         {"the code page served, windows-1252, cannot show 6 of the inventory's keywords (such "
          "as \"" +
              cyrillic + "\", \"" + cyrillic + " 2\", \"" + cyrillic +
              " 3\"), so the program never finds them",
          kAdvice + std::string("1251`")}},
        // é, Greek and kana: no single-byte code page shows more than the four Cyrillic ones,
        // 936 writes all but é.
        {"1251", 3, 936, {"windows-1251, cannot show 3 of the inventory's keywords"}},
        {"UTF-8", 0, 0, {}},
        {"", 0, 0, {}},
    };
    for (const auto& c : cases) {
        CScratch scratch;
        SImportOptions options;
        options.progress = SImportOptions::EProgress::Never;
        options.servedCodePage = c.served;
        const SImportResult result =
            ImportFiles(scratch.Path("inventory.db"),
                        {scratch.Write("in.tsv", "Keyword\tCount\n" + rows)}, options, nullptr);
        EXPECT_EQ(result.keywordsAfter, 8) << c.served << ": all are imported";
        EXPECT_EQ(result.unshown.count, c.unshown) << c.served;
        EXPECT_EQ(result.unshown.better, c.better) << c.served;
        const std::string report = FormatReport(result);
        for (const std::string& said : c.said)
            EXPECT_NE(report.find(said), std::string::npos) << c.served << ": " << said << "\n"
                                                            << report;
        if (c.unshown == 0) {
            EXPECT_EQ(report.find("cannot show"), std::string::npos) << c.served << "\n" << report;
        }
    }
}

// The code page advice weighs every keyword of the inventory after the import, not only those
// imported: one accented Latin keyword imported into a Russian inventory served in 1251 must not
// bring advice to serve 1250, which would hide the Cyrillic ones. A large inventory is judged
// by a sample, and the count said to be about so many.
TEST(Import, CodePageAdviceWeighsTheWholeInventory) {
    auto cyrillic = [](int n) {
        Rows rows;
        for (int i = 0; i < n; ++i)
            rows.emplace_back("\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5 " + std::to_string(i), 10 + i);
        return rows;
    };
    const Rows accented = {{"caf\xC3\xA9", 5}};
    const struct {
        const char* name;
        Rows held, imported;
        const char* served;
        std::int64_t unshown;
        bool estimated;
        unsigned better;
        std::string said, notSaid;
    } cases[] = {
        {"an accented keyword into a Russian inventory served in 1251", cyrillic(12), accented,
         "1251", 1, false, 0, "cannot show 1 of the inventory's keywords", "--codepage"},
        {"the same inventory served in 1252", cyrillic(12), accented, "1252", 12, false, 1251,
         kAdvice + std::string("1251`"), "1250"},
        {"Cyrillic keywords into a Latin inventory served in 1250", accented, cyrillic(12), "1250",
         12, false, 1251, kAdvice + std::string("1251`"), ""},
        {"a large inventory, judged by a sample", cyrillic(kUnshownSample + 904), accented, "1252",
         kUnshownSample + 904, true, 1251, "cannot show about 5,0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScratch scratch;
        const std::string db = MakeInventory(scratch, c.held);
        SImportOptions options;
        options.progress = SImportOptions::EProgress::Never;
        options.servedCodePage = c.served;
        std::string tsv = "Keyword\tCount\n";
        for (const auto& [keyword, count] : c.imported)
            tsv += keyword + "\t" + std::to_string(count) + "\n";
        const SImportResult result =
            ImportFiles(db, {scratch.Write("in.tsv", tsv)}, options, nullptr);
        // A sample's count is near the inventory's.
        EXPECT_NEAR(result.unshown.count, c.unshown, c.estimated ? c.unshown / 100 : 0);
        EXPECT_EQ(result.unshown.estimated, c.estimated);
        EXPECT_EQ(result.unshown.better, c.better);
        const std::string report = FormatReport(result);
        EXPECT_NE(report.find(c.said), std::string::npos) << report;
        if (!c.notSaid.empty()) {
            EXPECT_EQ(report.find(c.notSaid), std::string::npos) << report;
        }
        EXPECT_EQ(report.find("tarvelo-suggest serve --codepage") != std::string::npos &&
                      report.find("install --codepage") != std::string::npos,
                  false)
            << "one way to serve the code page, the platform's: " << report;
    }
}
