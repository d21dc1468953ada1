// Corrections of misspelt terms: the spelling table an import keeps, the nearest and most
// frequent word of the term's script, terms that find something left alone, and the pages.

#include "TestSupport.h"

#include "service/src/http/SearchPage.h"
#include "service/src/http/Service.h"
#include "service/src/inventory/Spelling.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

const Rows kRows = {{"coffee", 500},
                    {"coffee shop", 300},
                    {"coffee maker", 200},
                    {"iced coffee", 100},
                    {"espresso cup", 95},
                    {"espresso", 90},
                    {"espresso machine", 80},
                    {"stock market", 70},
                    {"market price", 60},
                    {"toffee", 50},
                    {"\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5", 45}, // кофе
                    {"toffee apple", 40},
                    {"\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5 \xD1\x81 \xD0\xBC\xD0\xBE\xD0\xBB\xD0\xBE"
                     "\xD0\xBA\xD0\xBE\xD0\xBC",
                     35}, // кофе с молоком
                    {"flea market", 30},
                    {"\xD0\xBC\xD0\xBE\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE", 25}, // молоко
                    {"marker pen", 20},
                    {"\xD0\xBA\xD0\xB0\xD0\xBB\xD0\xBE", 15}, // кало
                    {"espreso bar", 1}};

std::string Corrected(const std::string& db, const std::string& term) {
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    return inventory.CorrectedTerm(term);
}

// Every word of the spelling table with its rank.
std::map<std::string, std::int64_t> Vocabulary(const std::string& db) {
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CStatement rows(inventory.Handle(), "SELECT word, rank FROM spelling_vocab");
    std::map<std::string, std::int64_t> words;
    while (rows.Step())
        words[rows.Text(0)] = rows.Int(1);
    return words;
}


TEST(Spelling, MisspeltWordsFindTheirNearestMostFrequentWord) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kRows);
    const struct {
        const char* typed;
        const char* corrected;
    } cases[] = {
        {"cofee", "coffee"},             // a letter left out (1 edit, 5 letters)
        {"cofffee", "coffee"},           // one too many
        {"cofefe", "coffee"},            // two neighbours swapped
        {"coffea", "coffee"},            // one replaced
        {"expresso", "espresso"},        // one replaced in a long word
        {"esspreso", "espresso"},        // 2 edits in a word of 8 letters
        {"Cofee Maker", "coffee maker"}, // only the word that finds nothing; words as typed
        {"markel", "market"},            // market (3 keywords) before marker (1)
        {"marke", "market"},             // so too at 1 edit
        {"\xD0\xBA\xD0\xBE\xD1\x84\xD1\x8D", "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5"}, // кофэ: кофе
        {"\xD0\xBC\xD0\xB0\xD0\xBB\xD0\xB0\xD0\xBA\xD0\xBE",
         "\xD0\xBC\xD0\xBE\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE"}, // малако: молоко, 2 edits
        // Found as they are, or not within reach: never corrected.
        {"coffee", ""},
        {"espreso", ""},      // "espreso bar" has it
        {"coffees", ""},      // the plural finds "coffee"
        {"toffee maker", ""}, // every word finds something, if not together
        {"cofee*", ""},       // search operators are read as typed
        {"cfe", ""},          // 3 letters: 1 edit only
        {"cofe", ""},         // 2 edits from coffee, 4 letters
        {"kxlo", ""},         // 1 edit from кало only through its transliteration
        {"\xD0\xBC\xD0\xB0\xD1\x80\xD0\xBA\xD0\xB5\xD1\x82", ""}, // маркет: not "market"
        {"cofee zzzzzz", ""},                                     // one word without a neighbour
        {"ab", ""},                                               // too short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Corrected(db, c.typed), c.corrected);
    }
}

TEST(Spelling, LookupOfAMisspeltTermHasTheCorrectedTermsRows) {
    CScratch scratch;
    CInventory inventory(MakeInventory(scratch, kRows), CInventory::EMode::ReadOnly);
    const SLookup lookup = inventory.Lookup("cofee", 10);
    EXPECT_EQ(lookup.corrected, "coffee");
    EXPECT_FALSE(lookup.seedFound);
    EXPECT_EQ(lookup.seed.keyword, "cofee");
    std::vector<std::string> rows;
    for (const SMatch& match : lookup.rows)
        rows.push_back(match.keyword);
    EXPECT_EQ(rows,
              (std::vector<std::string>{"coffee", "coffee shop", "coffee maker", "iced coffee"}));
    EXPECT_EQ(inventory.Lookup("cofee", 2).rows.size(), 2u);
    // The corrected term's own keyword in its place by rank.
    rows.clear();
    for (const SMatch& match : inventory.Lookup("expresso", 10).rows)
        rows.push_back(match.keyword);
    EXPECT_EQ(rows, (std::vector<std::string>{"espresso cup", "espresso", "espresso machine"}));
    // A term that finds something is looked up as typed.
    const SLookup found = inventory.Lookup("espreso", 10);
    EXPECT_EQ(found.corrected, "");
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].keyword, "espreso bar");
    EXPECT_EQ(inventory.Lookup("zzzzzz", 10).corrected, "");
}

TEST(Spelling, AnInventoryWithoutTheTableGetsItWithItsNextImport) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kRows);
    const std::map<std::string, std::int64_t> made = Vocabulary(db);
    {
        CInventory inventory(db, CInventory::EMode::ReadWrite);
        inventory.Exec("DROP TABLE spelling");
    }
    EXPECT_EQ(Corrected(db, "cofee"), "") << "no table, no corrections";
    EXPECT_TRUE(Corrected(db, "cofee").empty());
    {
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        EXPECT_EQ(inventory.Lookup("cofee", 10).rows.size(), 0u);
    }
    // One row: a merge, not a rebuild; the table comes from every keyword.
    ImportRows(scratch, db, {{"decaf coffee", 10}}, "one.tsv");
    EXPECT_EQ(Corrected(db, "cofee"), "coffee");
    EXPECT_EQ(Corrected(db, "decaff"), "decaf");
    std::map<std::string, std::int64_t> expected = made;
    expected["decaf"] = 1;
    ++expected["coffee"];
    EXPECT_EQ(Vocabulary(db), expected);
}

TEST(Spelling, ImportsKeepTheTableAsAFreshOneWouldBe) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kRows);
    // Merges: new keywords, changed counts (each leaves its place and comes back), and a crowded
    // stretch of ids spread out again.
    Rows crowd;
    for (int i = 0; i < 3; ++i)
        crowd.push_back({"flat white " + std::to_string(i), 95});
    ImportRows(scratch, db, {{"coffee shop", 1000}, {"toffee", 2}}, "counts.tsv");
    ImportRows(scratch, db, crowd, "crowd.tsv");
    const std::map<std::string, std::int64_t> kept = Vocabulary(db);
    {
        CInventory inventory(db, CInventory::EMode::ReadWrite);
        inventory.Exec("DROP TABLE spelling");
        CreateSpellingTable(inventory.Handle());
        FillSpellingTable(inventory.Handle());
    }
    EXPECT_EQ(kept, Vocabulary(db));
    EXPECT_EQ(kept.at("coffee"), 4);
    EXPECT_EQ(kept.at("white"), 3);
}

TEST(Spelling, AKeywordAnImportTakesOutIsNoLongerOffered) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"coffee", 5}, {"quixotic", 3}});
    EXPECT_EQ(Corrected(db, "quixotc"), "quixotic");
    {
        // A keyword that a rebuild cannot store again (written by other means) leaves the
        // inventory with the next large import.
        CInventory inventory(db, CInventory::EMode::ReadWrite);
        inventory.Exec(
            "UPDATE keyword SET keyword = 'quixotic' || char(1) WHERE keyword = 'quixotic'");
    }
    ImportRows(scratch, db, {{"tea", 1}, {"green tea", 1}}, "large.tsv");
    EXPECT_EQ(Corrected(db, "quixotc"), "");
    EXPECT_EQ(Vocabulary(db).count("quixotic"), 0u);
}

TEST(Spelling, ScriptsAndDistances) {
    const struct {
        const char* word;
        int script;
    } scripts[] = {{"coffee", 1},
                   {"caf\xC3\xA9", 1},
                   {"mp3", 1},
                   {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", 2},
                   {"\xD0\xBA\xD0\xB0\xD0\xBB\xD0\xBE", 3},
                   {"2024", 0},
                   {"k\xD0\xB0lo", 0},
                   {"\xE5\x92\x96\xE5\x95\xA1", 0}};
    for (const auto& c : scripts)
        EXPECT_EQ(WordScript(c.word), c.script) << c.word;
    const struct {
        const char *a, *b;
        std::size_t edits;
    } distances[] = {{"coffee", "coffee", 0},
                     {"cofee", "coffee", 1},
                     {"cofefe", "coffee", 1},
                     {"coffea", "coffee", 1},
                     {"esspreso", "espresso", 2},
                     {"\xD0\xBA\xD0\xBE\xD1\x84\xD1\x8D", "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5", 1},
                     {"abc", "xyzuvw", 3}};
    for (const auto& c : distances)
        EXPECT_EQ(EditDistance(c.a, c.b, 2), c.edits) << c.a << " " << c.b;
    EXPECT_EQ(AllowedEdits("ab"), 0u);
    EXPECT_EQ(AllowedEdits("cofee"), 1u);
    EXPECT_EQ(AllowedEdits("coffea"), 2u);
}

TEST(Spelling, SearchPageShowsTheCorrectedTermAndLinksToTheTypedOne) {
    CScratch scratch;
    CSuggestService service(MakeInventory(scratch, kRows), CCodePage("1252"));
    const SAnswer page = service.Handle("GET", "/search?q=cofee&min=150");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<p class=\"spelling\">Showing results for <b>coffee</b> (you typed "
                             "<a href=\"/search?q=cofee&amp;min=150&amp;verbatim=1\">cofee</a>)."
                             "</p>"),
              std::string::npos)
        << page.body;
    EXPECT_NE(page.body.find("<h1>Keywords matching &ldquo;coffee&rdquo;</h1>"), std::string::npos);
    EXPECT_NE(page.body.find("3 keywords match with a count of at least 150."), std::string::npos);
    EXPECT_NE(page.body.find("href=\"/search.csv?q=coffee&amp;min=150\""), std::string::npos);
    EXPECT_NE(page.body.find("value=\"cofee\""), std::string::npos) << "the form keeps the typed";
    const SAnswer typed = service.Handle("GET", "/search?q=cofee&min=150&verbatim=1");
    EXPECT_EQ(typed.body.find("Showing results"), std::string::npos);
    EXPECT_NE(typed.body.find("0 keywords match with a count of at least 150."), std::string::npos);
    // Found as typed: no word of correction.
    const SAnswer found = service.Handle("GET", "/search?q=espreso");
    EXPECT_EQ(found.body.find("Showing results"), std::string::npos);
    EXPECT_NE(found.body.find("1 keyword matches."), std::string::npos);
    // The download is what it was asked for.
    EXPECT_EQ(service.Handle("GET", "/search.csv?q=cofee").body, "\xEF\xBB\xBFKeyword,Count\r\n");
}

TEST(Spelling, SuggestionPageCarriesTheCorrectedRowsWithTheTypedSeed) {
    CScratch scratch;
    CSuggestService service(MakeInventory(scratch, kRows), CCodePage("1252"));
    const SAnswer page = service.Handle("GET", "/d/searchinventory/suggestion/?term=Cofee%20Maker");
    ASSERT_EQ(page.status, 200);
    SSuggestion expected;
    expected.termCell = "Cofee Maker";
    expected.seedUtf8 = "Cofee Maker";
    expected.corrected = "coffee maker";
    expected.rows = {{"coffee maker", "coffee maker", 200}};
    EXPECT_EQ(page.body, service.RenderPage(expected));
    EXPECT_NE(page.body.find("<td><font face=\"verdana,sans-serif\" size=2 color=E8E8E8>&nbsp;0"
                             "</td><td><font face=\"verdana,sans-serif\" size=2 color=E8E8E8>"
                             "&nbsp;Cofee Maker</a></td>"),
              std::string::npos)
        << page.body;
    EXPECT_NE(page.body.find("<p class=\"note\">Showing keywords for <b>coffee maker</b> (you "
                             "typed Cofee Maker). 1 keyword, highest count first."),
              std::string::npos)
        << page.body;
    // The rows in rank order, the corrected term's own keyword among them.
    const std::string rows =
        service.Handle("GET", "/d/searchinventory/suggestion/?term=expresso").body;
    const std::string cell = "size=1 color=#000000>";
    const std::size_t cup = rows.find(cell + "espresso cup</a>"),
                      own = rows.find(cell + "espresso</a>"),
                      machine = rows.find(cell + "espresso machine</a>");
    EXPECT_TRUE(cup < own && own < machine && machine != std::string::npos) << rows;
    // A term that needs no correction has the page it always had.
    const SAnswer plain = service.Handle("GET", "/d/searchinventory/suggestion/?term=zzzzzz");
    EXPECT_EQ(plain.body.find("Showing"), std::string::npos);
}

} // namespace
