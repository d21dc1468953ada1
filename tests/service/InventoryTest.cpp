// The inventory under faults: locked, unreadable, damaged or replaced files, and lookups whose
// matches the code page cannot write.

#include "TestSupport.h"

#include "lookup/Suggestions.h"
#include "service/src/http/Service.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// What `stats` says on stderr, and its exit status; as an unprivileged user when asked.
std::pair<int, std::string> StatsOf(const CScratch& scratch, const std::string& db,
                                    bool unprivileged = false) {
    const std::string err = scratch.Path("stats.err");
    const std::string as =
        unprivileged && geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const int status = std::system(
        (as + TARVELO_SUGGEST_EXE + " --db " + db + " stats >/dev/null 2>" + err).c_str());
    std::ifstream in(err);
    return {WEXITSTATUS(status),
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

// What `import FILE` says on stderr, and its exit status.
std::pair<int, std::string> ImportOf(const CScratch& scratch, const std::string& db,
                                     const std::string& file) {
    const std::string err = scratch.Path("import.err");
    const int status = std::system((std::string(TARVELO_SUGGEST_EXE) + " --db " + db + " import " +
                                    file + " >/dev/null 2>" + err)
                                       .c_str());
    std::ifstream in(err);
    return {WEXITSTATUS(status),
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

std::string Body(const SAnswer& answer) {
    return answer.body;
}

int RowsOnPage(const SAnswer& answer) {
    CLookupRecord record;
    ExtractSuggestions(CString(answer.body.data(), static_cast<int>(answer.body.size())), record);
    return record.m_nResults;
}

} // namespace

TEST(Inventory, LockedUnreadableAndDamagedAreToldApart) {
    CScratch scratch;
    const std::string healthy = MakeInventory(scratch, {{"red shoes", 5}});

    // Another process holds it locked.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(healthy.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                           " SELECT count(*) FROM keyword;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto locked = StatsOf(scratch, healthy);
    sqlite3_close(holder);

    // Another import writing: this one waits, then says so as opening does.
    ASSERT_EQ(sqlite3_open(OpenedName(healthy).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(holder, "BEGIN IMMEDIATE; DELETE FROM import_log;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    const std::string more = scratch.Write("more.tsv", "Keyword\tCount\nblue shoes\t3\n");
    const auto writing = ImportOf(scratch, healthy, more);
    sqlite3_close(holder);

    // In a directory this user cannot write (so SQLite cannot make its -shm file).
    const std::string dir = scratch.Path("readonly");
    mkdir(dir.c_str(), 0755);
    const std::string readOnly = MakeInventory(scratch, {{"red shoes", 5}}, "readonly/inv.db");
    std::remove((readOnly + "-shm").c_str());
    std::remove((readOnly + "-wal").c_str());
    chmod(scratch.Path("").c_str(), 0755); // reachable by the other user
    chmod(dir.c_str(), 0555);
    const auto unwritable = StatsOf(scratch, readOnly, true);
    chmod(dir.c_str(), 0755);

    // Damaged: a healthy header and garbage after it.
    const std::string damaged = MakeInventory(scratch, {{"red shoes", 5}}, "damaged.db");
    {
        std::FILE* file = std::fopen(damaged.c_str(), "r+b");
        std::fseek(file, 4096, SEEK_SET);
        const std::string junk(8192, '\x5A');
        std::fwrite(junk.data(), 1, junk.size(), file);
        std::fclose(file);
    }
    const auto broken = StatsOf(scratch, damaged);
    const auto notDatabase = StatsOf(scratch, scratch.Write("junk.db", std::string(8192, 'x')));

    const struct {
        const char* name;
        std::pair<int, std::string> outcome;
        const char* says;
        bool advisesRemoval;
    } cases[] = {
        {"locked", locked, "is locked by another process", false},
        {"another import writing", writing, "is locked by another process", false},
        {"directory not writable", unwritable, "cannot be opened by this user", false},
        {"damaged", broken, "is damaged", false},
        {"not a database", notDatabase, "is not a usable inventory", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outcome.first, 1) << c.name;
        EXPECT_NE(c.outcome.second.find(c.says), std::string::npos)
            << c.name << ": " << c.outcome.second;
        EXPECT_EQ(c.outcome.second.find("remove it") != std::string::npos, c.advisesRemoval)
            << c.name << ": " << c.outcome.second;
    }
}

TEST(Inventory, AReplacedInventoryIsNoticedAtTheNextRequest) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"dog", 1}, {"dog old", 1}});
    const std::string newer =
        MakeInventory(scratch, {{"dog", 2}, {"dog new", 9}, {"dog two", 8}}, "newer.db");
    CSuggestService service(db, CCodePage("1252"));
    const std::string target = "/d/searchinventory/suggestion/?term=dog";
    // This thread keeps its connection between requests, as a server thread does.
    const auto eachRequest = [&](const std::function<void(const SAnswer&)>& check) {
        for (int i = 0; i < 3; ++i)
            check(service.Handle("GET", target));
    };
    eachRequest([](const SAnswer& answer) { EXPECT_EQ(RowsOnPage(answer), 1); });
    ASSERT_EQ(std::rename(newer.c_str(), db.c_str()), 0);
    eachRequest([](const SAnswer& answer) {
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(RowsOnPage(answer), 2);
    });
    // Moved away: a clear refusal that shows no path, never the old rows.
    ASSERT_EQ(std::rename(db.c_str(), scratch.Path("elsewhere.db").c_str()), 0);
    eachRequest([&](const SAnswer& answer) {
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(RowsOnPage(answer), 0);
        EXPECT_EQ(Body(answer).find(scratch.Path("")), std::string::npos);
    });
    // Something that is no inventory in its place: 500, and still no path.
    scratch.Write("inventory.db", std::string(8192, 'x'));
    const SAnswer answer = service.Handle("GET", target);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body.find(scratch.Path("")), std::string::npos) << answer.body;
}

namespace {

// Many Cyrillic keywords with "shop", ranked first, that Windows-1252 cannot write, then
// Latin ones.
Rows ShopRows() {
    Rows rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({"shop \xD0\xBC\xD0\xB0\xD0\xB3" + std::to_string(i), 100000 - i});
    for (int i = 0; i < 50; ++i)
        rows.push_back({"shop latin" + std::to_string(i), 10 + i});
    return rows;
}

} // namespace

// A file nothing changes (the program's sample) is read as it stands: no -wal or -shm appears
// beside it while it is open, so a folder nobody may write serves it. Its path may hold the
// characters a URI gives a meaning.
TEST(Inventory, AFixedInventoryWritesNothingBesideIt) {
    const CScratch scratch;
    const std::string dir = scratch.Path("odd %41 ?# folder");
    mkdir(dir.c_str(), 0755);
    const std::string db =
        MakeInventory(scratch, {{"red shoes", 5}, {"red hat", 3}}, "odd %41 ?# folder/wordnet.db");
    chmod(dir.c_str(), 0555);
    {
        CInventory inventory(db, CInventory::EMode::Fixed);
        EXPECT_EQ(inventory.Lookup("red", 10).rows.size(), 2u);
        EXPECT_EQ(inventory.Stats().keywords, 2);
        EXPECT_TRUE(inventory.HoldsKeywords());
        EXPECT_FALSE(std::filesystem::exists(db + "-shm"));
        EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
    }
    chmod(dir.c_str(), 0755);
    EXPECT_FALSE(std::filesystem::exists(db + "-shm"));
}

TEST(Inventory, LookupsStayBoundedWhenTheCodePageRefusesTheirMatches) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, ShopRows());
    CSuggestService service(db, CCodePage("1252"));
    CInventory inventory(db, CInventory::EMode::Fixed);
    const SSuggestion few = service.Suggest(inventory, "shop", "shop");
    EXPECT_TRUE(few.cutShort);
    EXPECT_TRUE(few.rows.empty());
    const SLookup lookup = inventory.Lookup("shop", kMaxRows, [](const SMatch& match) {
        return match.keyword.find('\xD0') == std::string::npos;
    });
    EXPECT_LE(lookup.scanned, kMaxRefused + 1);
    // The page is still a page, just without those rows; where the code page can write the
    // keywords, the lookup is whole.
    EXPECT_EQ(service.Handle("GET", "/d/searchinventory/suggestion/?term=shop").status, 200);
    CSuggestService utf8(db, CCodePage("UTF-8"));
    const SSuggestion all = utf8.Suggest(inventory, "shop", "shop");
    EXPECT_FALSE(all.cutShort);
    EXPECT_EQ(all.rows.size(), kMaxRows);
    // Matches that it can write, below fewer refused ones than the bound, all come.
    const SSuggestion latin = service.Suggest(inventory, "latin1", "latin1");
    EXPECT_FALSE(latin.cutShort);
}

// Keywords with both words of a phrase but not the phrase are refusals like the code page's:
// after kMaxRefused of them the lookup stops, and its page says why rows may be missing.
TEST(Inventory, PhrasesThatTurnDownManyCandidatesStopAndSaySo) {
    for (const int apart : {1000, 300}) {
        SCOPED_TRACE(apart);
        CScratch scratch;
        Rows rows;
        for (int i = 0; i < apart; ++i)
            rows.push_back({"shop " + std::to_string(i) + " coffee", 100000 - i});
        for (int i = 0; i < 5; ++i)
            rows.push_back({"coffee shop " + std::to_string(i), 10 - i});
        const std::string db = MakeInventory(scratch, rows);
        CSuggestService service(db, CCodePage("1252"));
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        SSuggestion suggestion = service.Suggest(inventory, "\"coffee shop\"", "\"coffee shop\"");
        const std::string page = service.RenderPage(suggestion);
        const bool cut = apart > static_cast<int>(kMaxRefused);
        EXPECT_EQ(suggestion.cutShort, cut);
        EXPECT_EQ(suggestion.rows.size(), cut ? 0u : 5u);
        EXPECT_EQ(page.find("The lookup stopped after 400 keywords it had to leave out (400 with "
                            "the words of a phrase, but not the phrase)") != std::string::npos,
                  cut);
        EXPECT_EQ(page.find("No other keyword in the inventory matches") != std::string::npos,
                  false);
    }
}

// Beginnings, common and rare: a common one that none of the first keywords has is looked for
// among a bounded number of them, then asked of the index; either way every row comes, in
// rank order.
TEST(Inventory, BeginningsCommonAndRareAreFoundInRankOrder) {
    CScratch scratch;
    Rows rows = {{"zebra top", 1000000}};
    for (std::size_t i = 0; i < kMaxPrefixScan + 50; ++i)
        rows.push_back({"plain " + std::to_string(i), 900000 - static_cast<long long>(i)});
    for (int i = 0; i < 20000; ++i)
        rows.push_back({"zebras " + std::to_string(i), 30000 - i});
    rows.push_back({"plain zebu", 1});
    const std::string db = MakeInventory(scratch, rows);
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    const auto keywords = [&](const std::string& term, std::size_t firstOnes) {
        const SLookup lookup = inventory.Lookup(term, kMaxRows);
        EXPECT_FALSE(lookup.cutShort) << term;
        std::vector<std::string> found;
        for (std::size_t k = 0; k < lookup.rows.size() && k < firstOnes; ++k)
            found.push_back(lookup.rows[k].keyword);
        return found;
    };
    EXPECT_EQ(keywords("zeb*", 3), (std::vector<std::string>{"zebra top", "zebras 0", "zebras 1"}));
    EXPECT_EQ(keywords("zeb*", kMaxRows).size(), kMaxRows);
    EXPECT_EQ(keywords("plain zeb*", 9), std::vector<std::string>{"plain zebu"});
    EXPECT_EQ(keywords("zebu*", 9), std::vector<std::string>{"plain zebu"});
    EXPECT_EQ(keywords("zebra* -top", 2), (std::vector<std::string>{"zebras 0", "zebras 1"}));
    EXPECT_EQ(keywords("pla* -plain", 9), std::vector<std::string>{});
    EXPECT_EQ(keywords("plain -zeb*", 2), (std::vector<std::string>{"plain 0", "plain 1"}));
}

// A page never says that no keyword has the words when it left some out: it says how many it
// saw that its code page cannot show, and that there may be more when the lookup stopped.
TEST(Inventory, APageSaysWhatItLeftOut) {
    CScratch scratch;
    Rows rows = ShopRows();
    rows.push_back({"rare \xD0\xBC\xD0\xB8\xD1\x80", 9});
    rows.push_back({"rare \xD0\xB4\xD0\xBE\xD0\xBC", 8});
    rows.push_back({"rare word", 1});
    const std::string db = MakeInventory(scratch, rows);
    const struct {
        const char* term;
        const char* codePage;
        std::vector<std::string> says, never;
    } cases[] = {
        {"shop",
         "1252",
         {"400 keywords with every word of this term were left out: this page's code page "
          "(windows-1252) cannot show them.",
          "The lookup stopped after 400 of them, so more keywords may have these words."},
         {"No other keyword", "highest count first"}},
        {"rare",
         "1252",
         {"1 keyword, highest count first. 2 keywords with every word of this term were left "
          "out: this page's code page (windows-1252) cannot show them."},
         {"No other keyword", "stopped"}},
        {"nothing",
         "1252",
         {"No other keyword in the inventory has every word of this term."},
         {"left out"}},
        {"shop", "UTF-8", {"200 keywords, highest count first."}, {"left out", "No other"}},
    };
    for (const auto& c : cases) {
        CSuggestService service(db, CCodePage(c.codePage));
        const SAnswer answer =
            service.Handle("GET", std::string("/d/searchinventory/suggestion/?term=") + c.term);
        ASSERT_EQ(answer.status, 200) << c.term;
        for (const std::string& words : c.says)
            EXPECT_NE(answer.body.find(words), std::string::npos)
                << c.term << " in " << c.codePage << " lacks: " << words;
        for (const std::string& words : c.never)
            EXPECT_EQ(answer.body.find(words), std::string::npos)
                << c.term << " in " << c.codePage << " says: " << words;
    }
}

// A beginning finds every keyword with a word that begins so as typed, plural forms included,
// although the index holds the words without their plural endings ("movies" as "movy"): in
// the suggestion page's lookup (without its own keyword) and in the search page's walk.
TEST(Inventory, BeginningsFindTheWordsThatBeginSoAsTyped) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"movies", 90},
                                                   {"new movies", 80},
                                                   {"movie night", 70},
                                                   {"movy", 60},
                                                   {"moving", 50},
                                                   {"shoes", 40},
                                                   {"shoe", 30},
                                                   {"shoestring", 20},
                                                   {"coffee movies", 10}});
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    const struct {
        const char* term;
        std::vector<std::string> matches; // in rank order, the term's own keyword too
    } cases[] = {
        {"movie*", {"movies", "new movies", "movie night", "coffee movies"}},
        {"movi*", {"movies", "new movies", "movie night", "moving", "coffee movies"}},
        {"movies*", {"movies", "new movies", "coffee movies"}},
        {"movy*", {"movy"}},
        {"shoes*", {"shoes", "shoestring"}},
        {"shoe*", {"shoes", "shoe", "shoestring"}},
        {"mov* -movie*", {"movy", "moving"}},
        {"new movie*", {"new movies"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> walked, looked;
        inventory.WalkMatches(c.term, {}, 100,
                              [&](const SMatch& m) { walked.push_back(m.keyword); });
        EXPECT_EQ(walked, c.matches) << c.term;
        const SLookup lookup = inventory.Lookup(c.term, kMaxRows);
        for (const SMatch& m : lookup.rows)
            looked.push_back(m.keyword);
        std::vector<std::string> others = c.matches;
        others.erase(std::remove(others.begin(), others.end(), lookup.seed.keyword), others.end());
        EXPECT_EQ(looked, others) << c.term;
    }
}

TEST(Inventory, AWalkKeepsToItsCountRange) {
    CScratch scratch;
    CInventory inventory(MakeInventory(scratch, {{"tea", 900},
                                                 {"green tea", 500},
                                                 {"black tea", 500},
                                                 {"tea cup", 100},
                                                 {"iced tea", 10},
                                                 {"tea bag", 0}}),
                         CInventory::EMode::ReadOnly);
    const struct {
        SWalkFilter filter;
        std::vector<std::string> matches;
    } cases[] = {
        {{}, {"tea", "black tea", "green tea", "tea cup", "iced tea", "tea bag"}},
        {{100, 500}, {"black tea", "green tea", "tea cup"}},
        {{0, 499}, {"tea cup", "iced tea", "tea bag"}},
        {{501, 899}, {}},
        {{0, 0}, {"tea bag"}},
        {{1000, 2000}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> walked;
        inventory.WalkMatches("tea", c.filter, 100,
                              [&](const SMatch& m) { walked.push_back(m.keyword); });
        EXPECT_EQ(walked, c.matches) << c.filter.minCount << ".." << c.filter.maxCount;
    }
}
