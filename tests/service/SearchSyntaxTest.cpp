// The search syntax read from terms: the full-text query each term becomes (quoted words only,
// so no term can reach the FTS5 syntax), the own keyword, and which keywords match exactly.

#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"

#include <gtest/gtest.h>

using namespace tarvelo;

namespace {

// The rules of format 3, which inventories not yet converted are read by.
constexpr ETextRules kFormat3 = ETextRules::Unicode;

struct SParsed {
    const char* term;
    const char* fts; // FtsMatch()
    const char* own; // the own keyword
    bool operators;
    bool checked; // NeedsCheck()
};

// By the rules of format 3.
const SParsed kParsed[] = {
    // Without operators, exactly the query of before: words once each, by spaces.
    {"coffee shop", "\"coffee\" \"shop\"", "coffee shop", false, false},
    {"Coffee  SHOPS coffee", "\"coffee\" \"shop\"", "coffee shops coffee", false, false},
    {"e-mail coffee-table", "\"e\" \"mail\" \"coffee\" \"table\"", "e-mail coffee-table", false,
     false},
    {"coffee -", "\"coffee\"", "coffee -", false, false},
    {"c* OR", "\"c\" \"or\"", "c* or", false, false},
    {"OR tea", "\"or\" \"tea\"", "or tea", false, false},
    {"*", "", "*", false, false},
    // Leaving out: a "-" that starts a word.
    {"coffee -decaf", "(\"coffee\") NOT (\"decaf\")", "coffee", true, false},
    {"-decaf coffee -e-mail", "(\"coffee\") NOT (\"decaf\") NOT (\"e\" AND \"mail\")", "coffee",
     true, false},
    {"-decaf", "", "", true, false},
    {"-\"coffee shop\"", "", "", true, true},
    // Phrases: found as their words, then checked.
    {"\"coffee shop\"", "(\"coffee\" AND \"shop\")", "coffee shop", true, true},
    {"\"Coffee  Shop\" near", "(\"coffee\" AND \"shop\") AND (\"near\")", "coffee shop near", true,
     true},
    {"\"coffee shop", "(\"coffee\" AND \"shop\")", "coffee shop", true, true},
    {"\"coffee\"", "(\"coffee\")", "coffee", true, false},
    {"\"\"", "", "", true, false},
    {"coffee -\"coffee shop\"", "(\"coffee\")", "coffee", true, true},
    {"\"a\"\"b\"", "(\"a\") AND (\"b\")", "a b", true, false},
    {"\"a b\"-c", "(\"a\" AND \"b\") AND (\"c\")", "a b -c", true, true},
    // Beginnings: two characters at least.
    {"coff*", "(\"coff\"*)", "coff", true, false},
    {"red coff**", "(\"red\") AND (\"coff\"*)", "red coff", true, false},
    {"e-ma*", "(\"e\" AND \"ma\"*)", "e-ma", true, false},
    {"k* \xC3\xA9*", "\"k\" \"e\"", "k* \xC3\xA9*", false, false},
    {"-ka*", "", "", true, false},
    // A beginning as typed: words that begin so but are stored without their plural ending
    // ("movies" as "movy") are asked for by their stored forms too, then checked.
    {"movie*", "((\"movie\"* OR \"movy\"))", "movie", true, true},
    {"shoes*", "((\"shoes\"* OR \"shoe\"))", "shoes", true, true},
    {"movy*", "(\"movy\"*)", "movy", true, true},
    {"coffee -movie*", "(\"coffee\") NOT (\"movie\"*)", "coffee", true, true},
    {"coffee -movy*", "(\"coffee\")", "coffee", true, true},
    // OR binds its two neighbours; elsewhere it is the word "or".
    {"iced coffee OR tea", "(\"iced\") AND ((\"coffee\") OR (\"tea\"))", "iced coffee tea", true,
     false},
    {"a OR b OR c", "((\"a\") OR (\"b\") OR (\"c\"))", "a b c", true, false},
    {"a OR OR b", "(\"a\") AND ((\"or\") OR (\"b\"))", "a or b", true, false},
    {"-a OR b", "((\"or\") AND (\"b\")) NOT (\"a\")", "or b", true, false},
    {"\"coffee shop\" OR tea*", "((\"coffee\" AND \"shop\") OR (\"tea\"*))", "coffee shop tea",
     true, true},
    // Quotes inside words stay FTS5 strings.
    {"a\"\"b OR \"c", "(\"a\") AND ((\"b\") OR (\"c\"))", "a b c", true, false},
};

TEST(SearchSyntax, TermsBecomeQuotedQueries) {
    for (const SParsed& c : kParsed) {
        const SSearchQuery query = ParseSearch(c.term, kFormat3);
        EXPECT_EQ(FtsMatch(query), c.fts) << c.term;
        EXPECT_EQ(query.ownKeyword, c.own) << c.term;
        EXPECT_EQ(query.hasOperators, c.operators) << c.term;
        EXPECT_EQ(NeedsCheck(query), c.checked) << c.term;
        if (!c.operators) {
            EXPECT_EQ(FtsMatch(query), FtsQuery(c.term, kFormat3)) << c.term;
        }
    }
}

struct SMatchCase {
    const char* term;
    const char* keyword;
    bool matches;
};

// Alike by the rules of formats 3 and 4.
const SMatchCase kMatches[] = {
    {"coffee -decaf", "coffee shop", true},
    {"coffee -decaf", "decaf coffee", false},
    {"coffee -decaf", "Decafs and coffees", false},
    {"\"coffee shop\"", "shop coffee", false},
    {"\"coffee shop\"", "coffee to shop", false},
    {"\"coffee shop near\"", "coffee shop near me", true},
    {"\"coffee shop near\"", "coffee shop me near", false},
    {"coffee -\"coffee shop\"", "coffee shop", false},
    {"coffee -\"coffee shop\"", "shop coffee", true},
    {"coff*", "iced coffee", true},
    {"coff*", "cof", false},
    {"e-ma*", "e-mail marketing", true},
    {"e-ma*", "email", false},
    {"iced coffee OR tea", "iced tea", true},
    {"iced coffee OR tea", "coffee tea", false},
    {"iced coffee OR tea", "iced water", false},
    {"\"e mail\" OR coffee*", "mail e", false},
    {"\"e mail\" OR coffee*", "coffeehouse", true},
    {"caf\xC3\xA9 -\"men's\"", "cafe mens", false},
    {"caf\xC3\xA9 -\"men's\"", "Caf\xC3\xA9 women", true},
    // A beginning is compared with the words as typed.
    {"movie*", "movies", true},
    {"movie*", "new movies", true},
    {"movie*", "movie night", true},
    {"movie*", "movy", false},
    {"movy*", "movies", false},
    {"movy*", "movy", true},
    {"shoes*", "shoe", false},
    {"shoes*", "shoestring", true},
    {"berri*", "Berries", true},
    {"boxe*", "boxes", true},
    {"coffee -movie*", "coffee movies", false},
    {"coffee -movie*", "coffee movy", true},
    {"new movie*", "new movies", true},
    // Decided on the text where a word visibly starts, else on the words as typed.
    {"mail*", "e-mail", true},
    {"mail*", "email", false},
    {"kalo*", "o'kalo", false},
    {"kalo*", "ka'lo", true},
    {"kalo*", "KALO", true},
    {"cafe*", "caf\xC3\xA9s", true},
};

// Where format 4 differs: a quoted word is its exact form, unquoted words find their close
// variants, and a beginning is never a stem's.
const SMatchCase kFormat3Matches[] = {
    {"\"coffee shop\"", "best coffee shops", true},
    {"\"shoes\"", "shoe", true},
    {"berri*", "Berries", true},
};
const SMatchCase kFormat4Matches[] = {
    {"\"coffee shop\"", "best coffee shops", false},
    {"\"coffee shops\"", "best coffee shops", true},
    {"\"shoes\"", "shoe", false},
    {"\"shoes\"", "Shoes", true},
    {"shoes", "shoe", true},
    {"running shoe", "run shoes", true},
    {"glasse*", "glasses", true},
    {"news*", "new york", false},
    {"happi*", "happy", false},
    {"nike", "nike\xE2\x84\xA2 shoes", true}, // nike™
    {"500", "laptop 500\xE2\x82\xAC", true}, // 500€
    {"ny", "i\xE2\x99\xA5ny", true},         // i♥ny
};

TEST(SearchSyntax, CandidatesAreDecidedExactly) {
    for (const ETextRules rules : {kFormat3, ETextRules::Variants})
        for (const SMatchCase& c : kMatches)
            EXPECT_EQ(Matches(ParseSearch(c.term, rules), KeywordWords(c.keyword, rules)),
                      c.matches)
                << c.term << " / " << c.keyword << " format " << (rules == kFormat3 ? 3 : 4);
    for (const SMatchCase& c : kFormat3Matches)
        EXPECT_EQ(Matches(ParseSearch(c.term, kFormat3), KeywordWords(c.keyword, kFormat3)),
                  c.matches)
            << c.term << " / " << c.keyword;
    for (const SMatchCase& c : kFormat4Matches)
        EXPECT_EQ(Matches(ParseSearch(c.term), KeywordWords(c.keyword)), c.matches)
            << c.term << " / " << c.keyword;
}

// "~word": the words the inventory relates to it, and not the word itself. The related tokens
// come from the inventory; here from a table.
std::vector<std::string> RelatedTokensOf(const std::string& words) {
    if (words == "coffee")
        return {"espresso", "latte", "_en_cappuccino"};
    if (words == "tea")
        return {"matcha"};
    return {};
}

SSearchQuery Resolved(const std::string& term) {
    SSearchQuery query = ParseSearch(term);
    ResolveRelated(query, RelatedTokensOf);
    return query;
}

TEST(SearchSyntax, ATildeAsksForTheRelatedWords) {
    // The index decides on the tokens alone: only the matches below are checked exactly.
    const struct {
        const char* term;
        const char* own;
        bool findsAny;
    } parsed[] = {
        {"~coffee", "coffee", true},
        {"~coffee -decaf", "coffee", true},
        {"~tea OR ~coffee", "tea coffee", true},
        // A word the inventory relates nothing to: that alternative finds nothing.
        {"~water OR ~tea", "water tea", true},
        {"~water", "water", false},
        {"iced ~water", "iced water", false},
        {"a~coffee", "a~coffee", true},
        {"-~decaf coffee", "coffee", true},
    };
    for (const auto& c : parsed) {
        const SSearchQuery query = Resolved(c.term);
        EXPECT_EQ(query.ownKeyword, c.own) << c.term;
        EXPECT_EQ(!FtsMatch(query).empty(), c.findsAny) << c.term;
        EXPECT_FALSE(NeedsCheck(query)) << c.term;
    }
    const SMatchCase matches[] = {
        {"~coffee", "espresso machine", true},
        {"~coffee", "cappuccinos at home", true},
        {"~coffee", "latte coffee", false},
        {"~coffee", "coffees and lattes", false},
        {"~coffee", "green tea", false},
        {"~coffee -machine", "espresso machine", false},
        {"~coffee -machine", "espresso beans", true},
        {"~tea OR ~coffee", "matcha latte", true},
        {"~water OR ~tea", "matcha latte", true},
        {"~water OR ~tea", "matcha tea", false},
        // Only a "~" that starts a word; "-~" leaves the word out.
        {"a~coffee", "a coffee", true},
        {"-~decaf coffee", "decaf coffee", false},
        {"-~decaf coffee", "iced coffee", true},
    };
    for (const SMatchCase& c : matches)
        EXPECT_EQ(Matches(Resolved(c.term), KeywordWords(c.keyword)), c.matches)
            << c.term << " / " << c.keyword;
}

} // namespace
