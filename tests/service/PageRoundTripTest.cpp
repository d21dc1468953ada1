// The round trip: the program's own request building and page extraction (lookup/, linked
// natively) read back exactly the rows the service meant, for a table of inventories.

#include "TestSupport.h"

#include "lookup/Suggestions.h"
#include "service/src/http/Service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// All values are text, counts too, because ExtractSuggestions leaves text in CLookupRecord and the
// two are compared byte for byte.
struct SExpected {
    std::string seedTerm, seedCount; // page bytes
    std::vector<std::pair<std::string, std::string>> rows;
};

// What the service means for a term: its own model of the page.
SExpected Meant(const CSuggestService& service, const std::string& db,
                const std::string& termBytes) {
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    std::string utf8;
    EXPECT_TRUE(service.CodePage().ToUtf8(termBytes, utf8));
    SSuggestion suggestion = service.Suggest(inventory, termBytes, utf8);
    // The returned page is dropped; the call is made for what it leaves in suggestion, so the term
    // cell and the rows are read after it.
    service.RenderPage(suggestion);
    SExpected expected{suggestion.termCell, std::to_string(suggestion.seedCount), {}};
    for (const SSuggestionRow& row : suggestion.rows)
        expected.rows.emplace_back(row.cell, std::to_string(row.count));
    return expected;
}

// The program's side: BuildRequestUrl, then the service answers the target, then
// ExtractSuggestions reads the page.
CLookupRecord RoundTrip(CSuggestService& service, const std::string& typed,
                        std::string* page = nullptr) {
    CString term(typed.c_str(), static_cast<int>(typed.size()));
    const CString url = BuildRequestUrl(term);
    const std::string root = SUGGEST_SERVICE_ROOT;
    std::string target(url.GetString(), url.GetLength());
    // Handle wants a target without the root, so the root has to be a prefix here. The check does
    // not stop the helper, and a URL shorter than the root would make substr throw.
    EXPECT_EQ(target.compare(0, root.size(), root), 0);
    target = target.substr(root.size());
    const SAnswer answer = service.Handle("GET", target);
    // EXPECT rather than ASSERT: an ASSERT can only return from a void function, and this one
    // returns the record.
    EXPECT_EQ(answer.status, 200) << answer.body;
    // Sits in the helper so that each lookup through it also proves its page small enough, the one
    // with long keywords among them.
    EXPECT_LE(answer.body.size(), kMaxPageBytes);
    if (page)
        *page = answer.body;
    CLookupRecord record;
    // The length is passed along, so a zero byte in the body would not cut the page short before
    // the scan.
    ExtractSuggestions(CString(answer.body.data(), static_cast<int>(answer.body.size())), record);
    return record;
}

std::string Str(const CString& s) {
    return std::string(s.GetString(), s.GetLength());
}

void ExpectSame(const CLookupRecord& record, const SExpected& expected) {
    EXPECT_EQ(Str(record.m_strSeedTerm), expected.seedTerm);
    EXPECT_EQ(Str(record.m_strSeedCount), expected.seedCount);
    // The ASSERT guards the loop, which indexes expected.rows by the record's count. It leaves
    // this function only; the calling test goes on.
    ASSERT_EQ(record.m_nResults, static_cast<int>(expected.rows.size()));
    for (int k = 0; k < record.m_nResults; ++k) {
        EXPECT_EQ(Str(record.m_strKeyword[k]), expected.rows[k].first) << "row " << k;
        EXPECT_EQ(Str(record.m_strCount[k]), expected.rows[k].second) << "row " << k;
    }
}

// One inventory and one lookup in it. Expected answers are also spelled out by hand, since Meant
// runs the same Suggest as the page and would agree with a wrong ranking.
struct SCase {
    const char* name;
    // Keywords are UTF-8 here but page bytes in typed and firstKeywords: é is C3 A9 here and E9
    // there.
    Rows inventory;
    std::string typed; // Windows-1252 bytes, as the program sends them
    // Checks beyond "the same as meant".
    std::string seedCount;
    std::vector<std::string> firstKeywords;
    // The exact number of rows, or -1 to leave it unchecked.
    int rows = -1;
};

} // namespace

TEST(PageRoundTrip, TableOfInventories) {
    Rows many;
    // Counts fall from 1000 to 701, so rank order is the order of i. All 300 match "shoe", which
    // is more than the 200 rows a page gives.
    for (int i = 0; i < 300; ++i)
        many.push_back({"shoe model " + std::to_string(i), 1000 - i});
    Rows longOnes;
    for (int i = 0; i < 250; ++i) {
        std::string keyword = "long " + std::to_string(i) + " ";
        // Pads each keyword to exactly 200 bytes: "long 7 " has 7 and gets 193 letters x. The
        // longest beginning, "long 249 ", has 9, so the subtraction cannot wrap. Two hundred such
        // rows would need 40,000 bytes for keywords alone, which makes the page size the limit
        // that is reached first.
        keyword += std::string(200 - keyword.size(), 'x');
        longOnes.push_back({keyword, 5});
    }
    // "b ties" stands before "a ties", so equal counts left in insertion order would fail. "ties"
    // itself is the seed and makes no row, hence 3 rows from 4 keywords.
    Rows ties = {{"b ties", 5}, {"a ties", 5}, {"c ties", 9}, {"ties", 5}};
    // In the first case "blue shoes" has the highest count but lacks "red", "shoe" lacks it too,
    // and "red shoes" is the seed, which leaves one row. Among the special characters the keyword
    // with count 99 would lead, but its last letter, U+0101, does not exist in Windows-1252, so 5
    // of 6 rows remain. The last keyword's literal is split because a hex escape takes in every
    // hex digit that follows, and "e" is one.
    const std::vector<SCase> cases = {
        {"seed present, plurals and case",
         {{"red shoes", 50}, {"Red Shoe Laces", 70}, {"blue shoes", 90}, {"shoe", 5}},
         "  Red Shoes ",
         "50",
         {"red shoe laces"},
         1},
        {"seed absent counts 0",
         {{"red shoes", 50}, {"red shoes sale", 20}},
         "shoes red",
         "0",
         {"red shoes", "red shoes sale"},
         2},
        {"no matches", {{"red shoes", 50}}, "tulips", "0", {}, 0},
        {"special characters",
         {{"caf\xC3\xA9 & cr\xC3\xA8me", 40},
          {"c++ caf\xC3\xA9", 30},
          {"caf\xC3\xA9 #1 \"best\"", 20},
          {"caf\xC3\xA9 100%", 10},
          {"caf\xC3\xA9 \xE2\x82\xAC 5 'ok'", 8},
          {"caf\xC3\xA9 \xC4\x81", 99}},
         "caf\xE9",
         "0",
         {"caf\xE9 & cr\xE8me", "c++ caf\xE9", "caf\xE9 #1 \"best\"", "caf\xE9 100%",
          "caf\xE9 \x80 5 'ok'"},
         5},
        {"plus ampersand and hash in the term",
         {{"c++ & c#", 7}, {"c++ & c# books", 3}},
         "c++ & c#",
         "7",
         {"c++ & c# books"},
         1},
        {"many matches stop at 200", many, "shoe", "0", {"shoe model 0", "shoe model 1"}, 200},
        {"long keywords fit the page", longOnes, "long", "0", {}, -1},
        {"ties by keyword", ties, "ties", "5", {"c ties", "a ties", "b ties"}, 3},
        {"accents ignored",
         {{"cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
           "e",
           3}},
         "creme brulee",
         "0",
         {"cr\xE8me br\xFBl\xE9"
          "e"},
         1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScratch scratch;
        const std::string db = MakeInventory(scratch, c.inventory);
        CSuggestService service(db, CCodePage("1252"));
        std::string page;
        const CLookupRecord record = RoundTrip(service, c.typed, &page);
        // RoundTrip gets the term with its outer blanks, but Meant hands its term straight to
        // Suggest, so they come off here: "  Red Shoes " becomes "Red Shoes".
        CString trimmed(c.typed.c_str());
        trimmed.Trim();
        ExpectSame(record, Meant(service, db, Str(trimmed)));
        EXPECT_EQ(Str(record.m_strSeedCount), c.seedCount);
        for (std::size_t k = 0; k < c.firstKeywords.size(); ++k)
            EXPECT_EQ(Str(record.m_strKeyword[k]), c.firstKeywords[k]);
        if (c.rows >= 0) {
            EXPECT_EQ(record.m_nResults, c.rows);
        }
        // Found by its name, which has to stay the same as in the table or these bounds are no
        // longer checked. Below 200 shows that the page size ended the list, not the row limit, as
        // 250 keywords match.
        if (std::string(c.name) == "long keywords fit the page") {
            EXPECT_GT(record.m_nResults, 50);
            EXPECT_LT(record.m_nResults, 200); // rows were dropped from the end to fit
        }
    }
}

// Imported as "Hot Dog" and typed as "HOT DOG", the term cell reads "hot dog": its case comes from
// neither.
TEST(PageRoundTrip, SeedTermCellSpellsTheInventoryKeyword) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"Hot Dog", 12}, {"hot dog stand", 4}});
    CSuggestService service(db, CCodePage("1252"));
    const CLookupRecord record = RoundTrip(service, "HOT DOG");
    EXPECT_EQ(Str(record.m_strSeedTerm), "hot dog");
    EXPECT_EQ(Str(record.m_strSeedCount), "12");
    // Has to hold before row 0 is read. The seed keyword fills the seed cells and is not repeated
    // as a row.
    ASSERT_EQ(record.m_nResults, 1);
    EXPECT_EQ(Str(record.m_strKeyword[0]), "hot dog stand");
    EXPECT_EQ(Str(record.m_strCount[0]), "4");
}

// The same three letters in two encodings: six bytes of UTF-8 in the inventory, EC E8 F0 in the
// request and in the cells. The code page given to the service decides how the term is read and
// how the page is written.
TEST(PageRoundTrip, OtherCodePage) {
    CScratch scratch;
    const std::string db = MakeInventory(
        scratch, {{"\xD0\xBC\xD0\xB8\xD1\x80", 3}, {"\xD0\xBC\xD0\xB8\xD1\x80 2", 2}});
    CSuggestService service(db, CCodePage("1251"));
    std::string page;
    const CLookupRecord record = RoundTrip(service, "\xEC\xE8\xF0", &page); // "mir" in Windows-1251
    EXPECT_NE(page.find("charset=\"windows-1251\""), std::string::npos);
    EXPECT_EQ(Str(record.m_strSeedCount), "3");
    ASSERT_EQ(record.m_nResults, 1);
    EXPECT_EQ(Str(record.m_strKeyword[0]), "\xEC\xE8\xF0 2");
}

TEST(PageRoundTrip, BadRequestsCarryNoRows) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"red shoes", 50}});
    CSuggestService service(db, CCodePage("1252"));
    const std::string path = "/d/searchinventory/suggestion/";
    // Targets go to Handle directly, without BuildRequestUrl. Escapes are judged once decoded:
    // %20%20 leaves nothing but blanks, %0A is a line break, %3C and %3E are angle brackets. %2 is
    // cut short, %G0 is not hex, and Windows-1252 has no character for 0x81.
    const std::pair<std::string, int> bad[] = {
        {path + "?term=", 400},
        {path + "?term=%20%20", 400},
        {path, 400},
        {path + "?q=red", 400},
        {path + "?term=red%2", 400},
        {path + "?term=red%G0", 400},
        {path + "?term=red\tshoes", 400},
        {path + "?term=red%0Ashoes", 400},
        {path + "?term=%3Cb%3E", 400},
        {path + "?term=\x81", 400},
        {path + "?term=" + std::string(201, 'a'), 414},
        {path + "?term=" + std::string(3000, 'a'), 414},
        {"/nothing-here", 404},
    };
    for (const auto& [target, status] : bad) {
        const SAnswer answer = service.Handle("GET", target);
        EXPECT_EQ(answer.status, status) << target.substr(0, 80);
        CLookupRecord record;
        ExtractSuggestions(CString(answer.body.c_str()), record);
        EXPECT_EQ(record.m_nResults, 0);
        // An empty count, where a term that was merely not found has "0"; the two outcomes stay
        // distinct for the program.
        EXPECT_TRUE(record.m_strSeedCount.IsEmpty());
    }
    EXPECT_EQ(service.Handle("POST", path + "?term=red").status, 405);
    // In this query "+" is a blank and %2B a plus sign, so the value reads "red shoes+".
    const SAnswer search = service.Handle("GET", "/search?q=red+shoes%2B");
    EXPECT_EQ(search.status, 200);
    EXPECT_NE(search.body.find("value=\"red shoes+\""), std::string::npos);
    EXPECT_EQ(service.Handle("GET", "/help").status, 200);
    EXPECT_NE(service.Handle("GET", "/help").body.find("ignore the keywords meta tag"),
              std::string::npos);
    EXPECT_EQ(service.Handle("GET", "/about").status, 200);
    EXPECT_EQ(service.Handle("GET", "/").status, 200);
}

// The inventory the search syntax is shown on; its pages before the syntax existed are kept in
// tests/service/pages-before-syntax.
const Rows kCoffeeInventory = {{"coffee", 1000},           {"coffee shop", 900},
                               {"decaf coffee", 800},      {"coffee shop near me", 700},
                               {"shop coffee beans", 600}, {"iced coffee", 500},
                               {"iced tea", 400},          {"tea", 300},
                               {"coffee-table", 250},      {"coffee table books", 240},
                               {"e-mail marketing", 200},  {"email coffee", 190},
                               {"mail e coffee", 185},     {"coffeehouse", 160},
                               {"decaf tea", 150},         {"coffee shops", 140},
                               {"tea or coffee", 130}};

// Unlike SCase, rows holds the whole list, so a missing, extra or misplaced keyword fails the
// case.
struct SSyntaxCase {
    std::string typed;
    std::string seedTerm, seedCount; // the page's own row
    std::vector<std::string> rows;   // in rank order
};

TEST(PageRoundTrip, SearchSyntaxThroughTheProgram) {
    // "coffee -decaf" has coffee as its seed, with 1000; "coff*" has no seed count, so "coffee"
    // turns up among the rows. OR joins just its two neighbours: "iced coffee OR tea" needs
    // "iced", and plain "tea" is missing. -shop also drops "coffee shops", while -"coffee shop"
    // keeps it and "shop coffee beans". Unquoted e-mail finds its parts in either order, so "mail
    // e coffee" matches; quoted, they must stand side by side in order.
    const std::vector<SSyntaxCase> cases = {
        {"coffee -decaf",
         "coffee",
         "1000",
         {"coffee shop", "coffee shop near me", "shop coffee beans", "iced coffee", "coffee-table",
          "coffee table books", "email coffee", "mail e coffee", "coffee shops", "tea or coffee"}},
        // Quoted words are their exact forms ("shops" is another), unquoted ones find their
        // close variants.
        {"\"coffee shop\"", "coffee shop", "900", {"coffee shop near me"}},
        {"\"coffee shops\"", "coffee shops", "140", {}},
        {"coffee shops", "coffee shops", "140",
         {"coffee shop", "coffee shop near me", "shop coffee beans"}},
        {"coffee -\"coffee shop\"",
         "coffee",
         "1000",
         {"decaf coffee", "shop coffee beans", "iced coffee", "coffee-table", "coffee table books",
          "email coffee", "mail e coffee", "coffee shops",
          "tea or coffee"}},
        {"coff*",
         "coff*",
         "0",
         {"coffee", "coffee shop", "decaf coffee", "coffee shop near me", "shop coffee beans",
          "iced coffee", "coffee-table", "coffee table books", "email coffee", "mail e coffee",
          "coffeehouse", "coffee shops", "tea or coffee"}},
        {"c* -coffee", "c* -coffee", "0", {}}, // one letter is not a beginning: the word "c"
        {"iced coffee OR tea", "iced coffee OR tea", "0", {"iced coffee", "iced tea"}},
        {"tea OR coffee -decaf -shop",
         "tea OR coffee -decaf -shop",
         "0",
         {"coffee", "iced coffee", "iced tea", "tea", "coffee-table", "coffee table books",
          "email coffee", "mail e coffee", "tea or coffee"}},
        {"\"coffee shop\" OR tea -iced",
         "\"coffee shop\" OR tea -iced",
         "0",
         {"coffee shop", "coffee shop near me", "tea", "decaf tea", "tea or coffee"}},
        {"coffee OR", "coffee OR", "0", {"tea or coffee"}}, // OR without a right neighbour
        // Hyphenated words stay words; "-" leaves out only where a word starts.
        {"e-mail", "e-mail", "0", {"e-mail marketing", "mail e coffee"}},
        {"\"e mail\"", "\"e mail\"", "0", {"e-mail marketing"}},
        {"coffee -e-mail",
         "coffee",
         "1000",
         {"coffee shop", "decaf coffee", "coffee shop near me", "shop coffee beans", "iced coffee",
          "coffee-table", "coffee table books", "email coffee", "coffee shops", "tea or coffee"}},
        {"coffee-table", "coffee-table", "250", {"coffee table books"}},
        {"\"coffee shop near", "\"coffee shop near", "0", {"coffee shop near me"}}, // unclosed
        // Nothing left to include: the ordinary empty page.
        {"-decaf", "-decaf", "0", {}},
        {"-\"coffee shop\"", "-\"coffee shop\"", "0", {}},
        {"*", "*", "0", {}},
        {"\"\"", "\"\"", "0", {}},
    };
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kCoffeeInventory);
    CSuggestService service(db, CCodePage("1252"));
    for (const SSyntaxCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const CLookupRecord record = RoundTrip(service, c.typed);
        EXPECT_EQ(Str(record.m_strSeedTerm), c.seedTerm);
        EXPECT_EQ(Str(record.m_strSeedCount), c.seedCount);
        std::vector<std::string> rows;
        for (int k = 0; k < record.m_nResults; ++k)
            rows.push_back(Str(record.m_strKeyword[k]));
        EXPECT_EQ(rows, c.rows);
    }
}

// Browsers send quotes as %22, the program sends them raw: the same page.
TEST(PageRoundTrip, RawQuotesMeanTheSameAsEscapedOnes) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kCoffeeInventory);
    CSuggestService service(db, CCodePage("1252"));
    const std::string path = "/d/searchinventory/suggestion/?term=";
    // Quotes, "-" and "*" act as operators whether escaped or not, so the target has to be decoded
    // before the syntax is read. RoundTrip is of no use here, as it builds a single form of the
    // URL.
    const std::pair<std::string, std::string> same[] = {
        {"\"coffee%20shop\"", "%22coffee%20shop%22"},
        {"-\"coffee%20shop\"%20coffee", "%2D%22coffee%20shop%22%20coffee"},
        {"coff*%20-decaf", "coff%2A%20%2Ddecaf"},
    };
    for (const auto& [raw, escaped] : same) {
        const SAnswer a = service.Handle("GET", path + raw),
                      b = service.Handle("GET", path + escaped);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, b.body) << raw;
    }
}

// A term without operators gives the very page it gave before the syntax existed.
TEST(PageRoundTrip, TermsWithoutOperatorsGiveTheirPageOfBefore) {
    // Typed term and the name of its kept page. None holds a working operator: one letter before
    // "*" is no beginning, OR at either end lacks a neighbour, and small "or" is a word. Pages are
    // compared whole, so a change to kCoffeeInventory or to the page's layout fails here too.
    const std::pair<const char*, const char*> kept[] = {
        {"coffee", "coffee"}, {"coffee-table", "coffee-table"},   {"e-mail", "e-mail"},
        {"c*", "c-star"},     {"Coffee  SHOPS", "coffee-shops"},  {"coffee OR", "coffee-or"},
        {"OR tea", "or-tea"}, {"tea or coffee", "tea-or-coffee"},
    };
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kCoffeeInventory);
    CSuggestService service(db, CCodePage("1252"));
    for (const auto& [typed, file] : kept) {
        // Binary, so that line ends reach the comparison unchanged.
        std::ifstream in(std::string(TARVELO_PAGES_BEFORE_SYNTAX) + "/" + file + ".html",
                         std::ios::binary);
        ASSERT_TRUE(in) << file;
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string before((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        std::string page;
        RoundTrip(service, typed, &page);
        EXPECT_EQ(page, before) << typed;
    }
}

namespace {

bool HoldsMarkupOrControlByte(const std::string& cell) {
    return std::any_of(cell.begin(), cell.end(), [](char ch) {
        // Without the cast a byte such as E9 would be negative where char is signed, and would
        // pass for a control byte.
        return ch == '<' || ch == '>' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F;
    });
}

} // namespace

// The suggestion page writes its cells as they are, for the program's scanner. Whatever the
// inventory holds (here keywords written into it with SQLite, past every check of an import), no
// cell the program reads holds "<", ">" or a control byte: such a keyword is left out (and the
// log says so), and a seed keyword that would bring one into the term cell counts as not found.
TEST(PageRoundTrip, NoCellHoldsMarkupWhateverTheInventoryHolds) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"coffee shop", 5}, {"iced coffee", 3}});
    // With 100, 200 and 300 against 5 and 3, these would head the list if they were let through.
    InsertDirectly(db, "coffee <img src=x onerror=alert(1)>", 100);
    InsertDirectly(db, "coffee \x1b[31mred", 200);
    InsertDirectly(db, "coffee <b>", 300);
    const std::vector<std::string> both = {"coffee shop", "iced coffee"};
    // The last term needs UTF-8: U+FE64 and U+FE65 are not in Windows-1252. Folded, it equals the
    // last keyword inserted above, which could then become its seed. Its literal is split because
    // "b" is a hex digit and would join the escape before it.
    const struct {
        const char* codePage;
        std::string typed;
        std::vector<std::string> rows;
    } cases[] = {
        {"1252", "coffee", both},
        {"UTF-8", "coffee", both},
        // Small "<" and ">": the term may hold them, and its key folds them into the seed's.
        {"UTF-8",
         "coffee \xEF\xB9\xA4"
         "b\xEF\xB9\xA5",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage + (" " + c.typed));
        CSuggestService service(db, CCodePage(c.codePage));
        std::string page;
        const CLookupRecord record = RoundTrip(service, c.typed, &page);
        EXPECT_FALSE(HoldsMarkupOrControlByte(Str(record.m_strSeedTerm)))
            << Str(record.m_strSeedTerm);
        std::vector<std::string> rows;
        for (int k = 0; k < record.m_nResults; ++k) {
            rows.push_back(Str(record.m_strKeyword[k]));
            EXPECT_FALSE(HoldsMarkupOrControlByte(rows.back())) << rows.back();
        }
        EXPECT_EQ(rows, c.rows);
        // The whole page is searched, beyond the cells the scanner reads, so the page's own layout
        // cannot use a plain bold tag or an image either.
        EXPECT_EQ(page.find("<img"), std::string::npos);
        EXPECT_EQ(page.find("<b>"), std::string::npos);
        EXPECT_EQ(page.find('\x1b'), std::string::npos);
    }
}
