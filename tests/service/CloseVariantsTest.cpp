// Which keywords a term finds in each language: close variants by stemmers and dictionaries,
// exact forms in quotes, words cut where Unicode cuts them, text without spaces by its parts,
// and beginnings by the index, against a scan of every keyword.

#include "service/src/export/Reader.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/text/SearchSyntax.h"
#include "tests/service/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// An inventory of these keywords (counts falling in their order), its Latin-script keywords
// in the given languages.
std::string LanguageInventory(const CScratch& scratch, const std::vector<std::string>& keywords,
                              const std::vector<std::string>& languages,
                              const std::string& name = "inventory.db") {
    std::string tsv = "Keyword\tCount\n";
    long long count = 100000;
    for (const std::string& keyword : keywords)
        tsv += keyword + "\t" + std::to_string(count--) + "\n";
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    options.languages = languages;
    ImportFiles(scratch.Path(name), {scratch.Write(name + ".tsv", tsv)}, options, nullptr);
    return scratch.Path(name);
}

std::vector<std::string> Found(CInventory& inventory, const std::string& term) {
    std::vector<std::string> keywords;
    const SLookup lookup = inventory.Lookup(term, 200);
    if (lookup.seedFound)
        keywords.push_back(lookup.seed.keyword);
    for (const SMatch& match : lookup.rows)
        keywords.push_back(match.keyword);
    return keywords;
}

struct SCase {
    const char* term;
    const char* keyword;
    bool found;
};

struct SLanguageTable {
    const char* name;
    std::vector<std::string> languages;
    std::vector<SCase> cases;
};

const SLanguageTable kTables[] = {
    {"English",
     {"en"},
     {
         {"running shoe", "running shoes", true}, // plural
         {"run", "running shoes", true},          // verb forms
         {"ran", "running shoes", false},         // irregular: neither stemmer joins them
         {"bus", "buses", true},                  // the dictionary's stem
         {"size", "sizes", true},
         {"berry", "berries", true},
         {"news", "new york", false}, // kept apart by both
         {"news", "latest news today", true},
         {"cat", "catalog", false},
         {"\"shoes\"", "shoe rack", false}, // quoted: the exact form
         {"\"shoes\"", "running shoes", true},
         {"\"running shoes\"", "shoes running", false},
         {"caf\xC3\xA9", "cafe latte", true}, // accents fold
         {"creme brulee", "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", true},
         {"nike", "nike\xE2\x84\xA2 shoes", true}, // nike™: a symbol ends a word
         {"500", "laptop 500\xE2\x82\xAC", true},   // 500€
         {"ny", "i\xE2\x99\xA5ny", true},           // i♥ny
         {"glasse*", "glasses", true},
         {"news*", "new york", false},
         {"movie*", "movies", true},
         {"seri*", "series", true},
     }},
    // Two languages: each keyword whose language can be told is stemmed in it alone.
    {"English and German",
     {"en", "de"},
     {
         {"news", "new york hotels cheap", false}, // German's stem of "news" is "new"
         {"news", "latest news today", true},
         {"schuh", "schuhe damen g\xC3\xBCnstig kaufen", true},
         {"running shoe", "running shoes for men", true},
     }},
    {"Russian",
     {"en"},
     {
         {"диван", "купить диваны недорого", true},
         {"диван", "диванов каталог", true},
         {"диван", "с диваном", true},
         {"диваны", "купить диван", true},
         {"купить", "купил диван", true},
         {"\"диван\"", "диваны", false},
         {"ёлка", "елка искусственная", true}, // ё folds to е after stemming
         {"йога", "иога", true},               // marks fold after stemming: й as и
         {"дива*", "диванов каталог", true},
     }},
    {"German",
     {"de"},
     {
         {"schuh", "schuhe damen", true},
         {"schuhe", "schuh kaufen", true},
         {"haus", "h\xC3\xA4user mieten", true}, // häuser
         {"stra\xC3\x9F" "e", "strasse", true},    // ß
         {"\"schuh\"", "schuhe damen", false},
     }},
    {"French",
     {"fr"},
     {
         {"chaussure", "chaussures femme", true},
         {"chaussures", "chaussure homme", true},
         {"cheval", "chevaux", true}, // the dictionary's stem
         {"\"chaussure\"", "chaussures femme", false},
     }},
    {"Spanish",
     {"es"},
     {
         {"zapato", "zapatos de hombre", true},
         {"zapatos", "zapato rojo", true},
         {"ni\xC3\xB1o", "ropa para ni\xC3\xB1os", true}, // niño, niños
         {"nino", "ropa para ni\xC3\xB1os", true},
     }},
    {"Japanese",
     {"en"},
     {
         {"\xE3\x83\xA9\xE3\x83\x86", "\xE3\x82\xAB\xE3\x83\x95\xE3\x82\xA7\xE3\x83\xBB\xE3\x83\xA9\xE3\x83\x86", true}, // ラテ, カフェ・ラテ
         {"\xE5\xA4\xA7\xE9\x98\xAA", "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x80\x81\xE5\xA4\xA7\xE9\x98\xAA", true}, // 大阪, 東京、大阪
         {"\xE5\xA4\xA7\xE9\x98\xAA", "\xE6\x9D\xB1\xE4\xBA\xAC\xE5\xA4\xA7\xE9\x98\xAA\xE3\x83\x9B\xE3\x83\x86\xE3\x83\xAB", true}, // 大阪, 東京大阪ホテル
         {"\xE3\x83\x9B\xE3\x83\x86\xE3\x83\xAB", "\xE3\x80\x90\xE5\x85\xAC\xE5\xBC\x8F\xE3\x80\x91\xE3\x83\x9B\xE3\x83\x86\xE3\x83\xAB", true}, // ホテル, 【公式】ホテル
         {"\xE3\x83\x9B\xE3\x83\x86\xE3\x83\xAB", "\xE3\x83\x9B\xE3\x83\x86", false}, // ホテル, ホテ
         {"\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC\xE5\xA4\xA7\xE9\x98\xAA\xE3\x83\x9B\xE3\x83\x86\xE3\x83\xAB", true}, // 京: one character
     }},
    {"Chinese",
     {"en"},
     {
         {"\xE9\x85\x92\xE5\xBA\x97", "\xE5\x8C\x97\xE4\xBA\xAC\xE9\x85\x92\xE5\xBA\x97\xE9\xA2\x84\xE8\xAE\xA2", true}, // 酒店, 北京酒店预订
         {"\xE5\x8C\x97\xE4\xBA\xAC", "\xE5\x8C\x97\xE4\xBA\xAC\xE9\x85\x92\xE5\xBA\x97\xE9\xA2\x84\xE8\xAE\xA2", true}, // 北京
         {"\xE4\xB8\x8A\xE6\xB5\xB7", "\xE5\x8C\x97\xE4\xBA\xAC\xE9\x85\x92\xE5\xBA\x97\xE9\xA2\x84\xE8\xAE\xA2", false}, // 上海
         {"\xE5\x8C\x97", "\xE5\x8C\x97\xE4\xBA\xAC\xE9\x85\x92\xE5\xBA\x97\xE9\xA2\x84\xE8\xAE\xA2", true}, // 北
         {"iphone", "iphone\xE6\x89\x8B\xE6\x9C\xBA\xE5\xA3\xB3", true}, // iphone手机壳
         {"\xE6\x89\x8B\xE6\x9C\xBA", "iphone\xE6\x89\x8B\xE6\x9C\xBA\xE5\xA3\xB3", true}, // 手机
     }},
};

} // namespace

TEST(CloseVariants, EachLanguageFindsItsVariantsAndKeepsTheRestApart) {
    for (const SLanguageTable& table : kTables) {
        SCOPED_TRACE(table.name);
        CScratch scratch;
        std::vector<std::string> keywords;
        for (const SCase& c : table.cases)
            if (std::find(keywords.begin(), keywords.end(), c.keyword) == keywords.end())
                keywords.push_back(c.keyword);
        CInventory inventory(LanguageInventory(scratch, keywords, table.languages),
                             CInventory::EMode::ReadOnly);
        for (const SCase& c : table.cases) {
            const std::vector<std::string> found = Found(inventory, c.term);
            const std::string key = KeywordKey(c.keyword);
            EXPECT_EQ(std::find(found.begin(), found.end(), key) != found.end(), c.found)
                << c.term << " / " << c.keyword;
        }
    }
}

// Without --language, the languages are guessed from the imported keywords: English and German
// here, kept in the inventory, and a later import adds what its keywords say.
TEST(CloseVariants, TheLanguagesAreGuessedFromTheKeywords) {
    const std::vector<std::string> english = {
        "cheap flights to london", "best running shoes for women", "how to cook rice",
        "weather forecast new york", "buy used cars near me", "free online games for kids",
        "hotels in paris with pool", "what is the best laptop", "easy chocolate cake recipe",
        "dog training tips for puppies", "cheap car insurance quotes", "how to lose weight fast"};
    const std::vector<std::string> german = {
        "g\xC3\xBCnstige fl\xC3\xBCge nach berlin", "schuhe damen kaufen", "wie kocht man reis",
        "wetter morgen in hamburg", "gebrauchte autos kaufen"};
    std::vector<std::string> keywords = english;
    keywords.insert(keywords.end(), german.begin(), german.end());
    CScratch scratch;
    const std::string db = LanguageInventory(scratch, keywords, {});
    EXPECT_EQ(CInventory(db, CInventory::EMode::ReadOnly).StoredLanguages(), "en de");
}

// Symbols that mean something stay in the keys: "10² meters" and "102 meters" are two
// keywords, as are "1½ inch" and "11/2 inch", "№5" and "no5".
TEST(CloseVariants, KeysKeepSymbolsThatMeanSomething) {
    const char* const pairs[][2] = {
        {"10\xC2\xB2 meters", "102 meters"},
        {"1\xC2\xBD inch", "11\xE2\x81\x84" "2 inch"},
        {"nike\xE2\x84\xA2 shoes", "niketm shoes"},
        {"\xE2\x84\x96" "5", "no5"},
        {"wait\xE2\x80\xA6", "wait..."},
        {"\xE2\x91\xA0 step", "1 step"},
    };
    CScratch scratch;
    std::vector<std::string> keywords;
    for (const auto& pair : pairs) {
        EXPECT_NE(KeywordKey(pair[0]), KeywordKey(pair[1])) << pair[0];
        keywords.push_back(pair[0]);
        keywords.push_back(pair[1]);
    }
    EXPECT_EQ(StoredRows(LanguageInventory(scratch, keywords, {"en"})).size(), keywords.size());
}

// The keywords a term with a beginning finds, in rank order, are those a scan of every keyword
// finds by the words as typed: for beginnings of two, three and five characters.
TEST(CloseVariants, BeginningsFindWhatAScanFinds) {
    std::mt19937 random(7);
    const std::vector<std::string> syllables = {"ka", "lo", "mi", "ra", "to", "kal", "om",
                                                "\xD0\xBA\xD0\xB0", "\xD0\xBB\xD0\xBE"};
    std::vector<std::string> keywords;
    for (int i = 0; i < 3000; ++i) {
        std::string keyword;
        const int words = 1 + static_cast<int>(random() % 3);
        for (int w = 0; w < words; ++w) {
            keyword += w ? " " : "";
            const int parts = 1 + static_cast<int>(random() % 3);
            for (int p = 0; p < parts; ++p)
                keyword += syllables[random() % syllables.size()];
            if (random() % 4 == 0)
                keyword += "s";
        }
        if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end())
            keywords.push_back(keyword);
    }
    CScratch scratch;
    CInventory inventory(LanguageInventory(scratch, keywords, {"en"}), CInventory::EMode::ReadOnly);
    const std::vector<std::pair<std::string, std::int64_t>> stored = StoredRows(inventory.Path());
    for (const std::string term : {"ka*", "kal*", "kalom*", "lo*", "\xD0\xBA\xD0\xB0*",
                                   "mira*", "kalo* mi", "tos*", "ka* -lo*"}) {
        const SSearchQuery query = ParseSearch(term);
        std::vector<std::string> scanned;
        for (const auto& [keyword, count] : stored)
            if (keyword != query.ownKeyword && Matches(query, KeywordWords(keyword)) &&
                scanned.size() < 200)
                scanned.push_back(keyword);
        std::vector<std::string> found;
        for (const SMatch& match : inventory.Lookup(term, 200).rows)
            found.push_back(match.keyword);
        EXPECT_EQ(found, scanned) << term;
        EXPECT_FALSE(found.empty()) << term;
    }
}
