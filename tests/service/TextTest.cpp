/*
 * Checks text handling and count parsing by calling the functions directly and comparing results
 * with literal expectations, mostly from tables of cases; no inventory file or server is involved.
 * Text goes from raw bytes to a key, from text or key to match words, and from those to a
 * full-text query, and the checks follow these stages and the agreement between them. The matching
 * checks name their rule set explicitly, while the key checks mostly rely on the default one.
 * Non-ASCII text is given as UTF-8 byte escapes, and a literal is split where the next letter
 * would otherwise be read as another hex digit.
 */
#include "service/src/text/CodePage.h"
#include "service/src/export/Counts.h"
#include "service/src/http/Service.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tarvelo;

namespace {

// The rules of format 3, which inventories not yet converted are read by.
constexpr ETextRules kFormat3 = ETextRules::Unicode;

// Gives the words as one line, for failure messages and for comparing a whole result at once:
// "Prairie  Dogs" becomes "prairie dog". A text without words gives an empty string.
std::string Format3Words(const std::string& text) {
    std::string joined;
    // The separator depends on what is already joined, so the first word gets no space before it.
    for (const std::string& word : MatchWords(text, kFormat3))
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

} // namespace

TEST(Text, KeywordKeyLowersAndCollapsesSpace) {
    EXPECT_EQ(KeywordKey("  Red   SHOES\t"), "red shoes");
    // The middle of this input is a space, a no-break space (C2 A0) and a space; all three must
    // collapse into one plain space.
    EXPECT_EQ(KeywordKey("Caf\xC3\x89 \xC2\xA0 Cr\xC3\xA8me"), "caf\xC3\xA9 cr\xC3\xA8me");
    // The second byte of this capital, A0, is also the low byte of the no-break space, so
    // collapsing space byte by byte would tear the letter apart.
    EXPECT_EQ(KeywordKey("\xC5\xA0KODA"), "\xC5\xA1koda");
}

// Keys fold the capitals and compatibility forms of every script, and keep accents.
TEST(Text, KeywordKeysFoldEveryScriptsCapitals) {
    // The false rows matter as much as the true ones: they stop a wider folding from merging
    // keywords that differ by an accent, an apostrophe or a plural ending.
    const struct {
        const char *a, *b;
        bool oneKey;
    } pairs[] = {
        {"\xCE\x86\xCE\xB3\xCE\xB9\xCE\xBF\xCF\x82 \xCE\x9D\xCE\xB9\xCE\xBA\xCF\x8C\xCE\xBB"
         "\xCE\xB1\xCE\xBF\xCF\x82", // Άγιος Νικόλαος
         "\xCE\xAC\xCE\xB3\xCE\xB9\xCE\xBF\xCF\x82 \xCE\xBD\xCE\xB9\xCE\xBA\xCF\x8C\xCE\xBB"
         "\xCE\xB1\xCE\xBF\xCF\x82", // άγιος νικόλαος
         true},
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82",
         true}, // ΟΔΟΣ, οδος
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 1", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 1", true},
        {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82",
         true}, // οδοσ, οδος
        {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90",
         "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA"
         "\xD0\xB2\xD0\xB0",
         true}, // МОСКВА, москва
        {"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0", true}, // Ёлка
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3\xE3\x80\x80\xEF\xBC\xB3\xEF\xBD\x88\xEF\xBD\x8F"
         "\xEF\xBD\x85\xEF\xBD\x93",
         "abc shoes", true}, // full-width, ideographic space
        {"\xEF\xAC\x81sh \xEF\xAC\x82"
         "akes",
         "fish flakes", true},                 // ligatures fi, fl
        {"Caf\xC3\xA9", "cafe\xCC\x81", true}, // composed, decomposed
        {"CAF\xC3\x89", "caf\xC3\xA9", true},
        {"\xC5\xA0KODA", "\xC5\xA1koda", true},
        {"STRA\xE1\xBA\x9E"
         "E",
         "stra\xC3\x9F"
         "e",
         true}, // capital sharp s
        {"  Red \xC2\xA0 SHOES\t", "red shoes", true},
        {"caf\xC3\xA9", "cafe", false}, // accents are kept
        {"stra\xC3\x9F"
         "e",
         "strasse", false},
        {"\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", false}, // οδός
        {"men's", "mens", false},
        {"shoe", "shoes", false},
        {"\xD0\xB9\xD0\xBE\xD0\xB3\xD0\xB0", "\xD0\xB8\xD0\xBE\xD0\xB3\xD0\xB0", false}, // йога
        // A capital and a mark that compose only in small letters: Y and a ring above, ẙ.
        {"Y\xCC\x8A", "\xE1\xBA\x99", true},
    };
    for (const auto& p : pairs) {
        // Comparing the equality with the flag lets one check serve both kinds of row, those that
        // must share a key and those that must not.
        EXPECT_EQ(KeywordKey(p.a) == KeywordKey(p.b), p.oneKey)
            << p.a << " = " << KeywordKey(p.a) << ", " << p.b << " = " << KeywordKey(p.b);
        // Making a key from a key must change nothing, so text that has already been through
        // KeywordKey can be passed again.
        EXPECT_EQ(KeywordKey(KeywordKey(p.a)), KeywordKey(p.a)) << p.a << ": a key is its own key";
    }
    // The pairs only show that two keys agree, which they would also do if both ended in the
    // ordinary sigma. This pins the spelling: the key ends in the final form, CF 82.
    EXPECT_EQ(KeywordKey("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");
}

// Matching folds case, marks and compatibility forms in every script, and keeps what matched
// by the earlier tables matching.
TEST(Text, MatchingFoldsEveryScript) {
    // The true rows go further than the key table does: accents, sharp s and plural endings no
    // longer tell words apart. The last two rows set the limit: Cyrillic is not transliterated,
    // and a Greek alpha is not a Latin a.
    const struct {
        const char *a, *b;
        bool alike;
    } pairs[] = {
        {"\xCE\x86\xCE\xB3\xCE\xB9\xCE\xBF\xCF\x82", "\xCE\xB1\xCE\xB3\xCE\xB9\xCE\xBF\xCF\x82",
         true}, // Άγιος
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", true},
        {"\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", true},
        {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90",
         "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA"
         "\xD0\xB2\xD0\xB0",
         true},
        {"\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0", "\xD0\xB5\xD0\xBB\xD0\xBA\xD0\xB0",
         true}, // ёлка, елка
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "abc", true},
        {"\xEF\xAC\x81sh", "fish", true},
        {"stra\xC3\x9F"
         "e",
         "strasse", true},
        {"STRA\xE1\xBA\x9E"
         "E",
         "strasse", true},
        {"caf\xC3\xA9s", "cafe", true},
        {"cafe\xCC\x81", "cafe", true},
        {"S\xC3\xB8ren", "soren", true},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "lodz", true},
        {"\xC3\x86"
         "ble",
         "aeble", true},
        {"\xC3\x9Eing", "thing", true},
        {"co\xC5\x80legi", "collegi", true},
        {"men's", "mens", true},
        {"men\xE2\x80\x99s", "mens", true},
        {"berries", "berry", true},
        {"dog", "dogma", false},
        {"\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "moskva", false},
        {"\xCE\xB1", "a", false},
    };
    // Whole word lists are compared, so the number and order of the words count too, not just
    // their letters.
    for (const auto& p : pairs)
        EXPECT_EQ(MatchWords(p.a, kFormat3) == MatchWords(p.b, kFormat3), p.alike)
            << p.a << " = " << Format3Words(p.a) << ", " << p.b << " = " << Format3Words(p.b);
}

// A keyword imported as some text is found by the same text typed: its key has the words the
// text has. "Ŀches" once had the key "l·ches", indexed as "l" and "ch", while the term asked
// for "lch".
TEST(Text, AKeyHasTheWordsOfItsText) {
    const char* const texts[] = {"\xC4\xBF"
                                 "ches",
                                 "co\xC5\x80legi",
                                 "\xEF\xAC\x81sh",
                                 "\xEF\xBC\xA1\xEF\xBC\xA2",
                                 "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
                                 "STRA\xE1\xBA\x9E"
                                 "E",
                                 "men\xE2\x80\x99s caf\xC3\xA9s"};
    // Key and words are made under the same rule set in each round, since a key made by one set
    // need not split into the words of the other.
    for (const char* text : texts)
        for (const ETextRules rules : {ETextRules::Variants, kFormat3})
            EXPECT_EQ(MatchWords(KeywordKey(text, rules), rules), MatchWords(text, rules))
                << text << ": key " << KeywordKey(text, rules) << ", words "
                << Format3Words(text);
}

// The apostrophe joins and the hyphen separates: "men's" becomes "mens" and then loses its plural
// ending to give "men", while "t-shirts" gives "t" and "shirt".
TEST(Text, MatchWordsIgnoreCaseAccentsPluralsAndApostrophes) {
    EXPECT_EQ(MatchWords("Red Shoes", kFormat3), (std::vector<std::string>{"red", "shoe"}));
    EXPECT_EQ(MatchWords("CAF\xC3\x89S", kFormat3), (std::vector<std::string>{"cafe"}));
    EXPECT_EQ(MatchWords("men's t-shirts", kFormat3), (std::vector<std::string>{"men", "t", "shirt"}));
    // The plural ending depends on the word: "ies" turns into "y", "boxes" and "glasses" lose
    // "es", and "bus" and "gas" keep an s that is no plural.
    EXPECT_EQ(MatchWords("berries boxes glasses bus gas", kFormat3),
              (std::vector<std::string>{"berry", "box", "glass", "bus", "gas"}));
    // Plus, hash and ampersand count as parts of words here, so "c++" and "c#" stay different from
    // each other and from a plain "c".
    EXPECT_EQ(MatchWords("c++ & c#", kFormat3), (std::vector<std::string>{"c++", "&", "c#"}));
    EXPECT_EQ(MatchWords("Stra\xC3\x9F"
                         "e", kFormat3),
              (std::vector<std::string>{"strasse"}));
    EXPECT_EQ(Format3Words("Prairie  Dogs"), "prairie dog");
}

// A beginning, as typed, against the stored words (without their plural endings): the forms the
// index finds it by besides the prefix, and whether the prefix finds only words that begin so.
TEST(Text, BeginningsKnowTheStoredFormsOfTheWordsTheyBegin) {
    // A prefix search for "movie" misses "movies", which is stored as "movy", so that form has to
    // be named beside the prefix. "movy" is the one case that is not exact: as a prefix it also
    // finds "movies", which does not begin so.
    const struct {
        const char* beginning;
        std::vector<std::string> otherForms;
        bool exact;
    } cases[] = {
        {"movie", {"movy"}, true},  {"movi", {"movy"}, true},  {"movies", {"movy"}, true},
        {"movy", {}, false},        {"shoes", {"shoe"}, true}, {"boxe", {"box"}, true},
        {"berri", {"berry"}, true}, {"coff", {}, true},        {"glass", {}, true},
        {"gas", {}, true},          {"bu", {}, true},
    };
    for (const auto& c : cases) {
        const SBeginning forms = BeginningForms(c.beginning);
        EXPECT_EQ(forms.otherForms, c.otherForms) << c.beginning;
        EXPECT_EQ(forms.exact, c.exact) << c.beginning;
    }
    // Every beginning of a word finds its stored form: as a prefix, or among the other forms.
    for (const std::string word : {"movies", "berries", "boxes", "glasses", "dresses", "churches",
                                   "shoes", "cars", "buses", "series", "ponies", "news", "gas"}) {
        // For "movies" the stored form is "movy": "mo" and "mov" are prefixes of it, but from
        // "movi" on the prefix fails and the other forms must supply it. Beginnings of one letter
        // are not covered.
        const std::string stored = PluralStem(word);
        for (std::size_t n = 2; n <= word.size(); ++n) {
            const std::string beginning = word.substr(0, n);
            const SBeginning forms = BeginningForms(beginning);
            // When the beginning is longer than the stored form, compare sees only the shorter
            // text and reports a difference. "shoes" against "shoe" therefore passes only through
            // the other forms.
            EXPECT_TRUE(stored.compare(0, n, beginning) == 0 ||
                        std::find(forms.otherForms.begin(), forms.otherForms.end(), stored) !=
                            forms.otherForms.end())
                << word << " / " << beginning;
        }
    }
    // Words as typed lose case and apostrophes but keep their plural endings, unlike the words
    // used for matching.
    EXPECT_EQ(WordsAsTyped("New MOVIES, men's", kFormat3),
              (std::vector<std::string>{"new", "movies", "mens"}));
}

TEST(Text, FtsQueryQuotesEveryWord) {
    EXPECT_EQ(FtsQuery("red shoes", kFormat3), "\"red\" \"shoe\"");
    // Both words reduce to "shoe", and the query asks for it once.
    EXPECT_EQ(FtsQuery("shoe shoes", kFormat3), "\"shoe\"");
    // Text without words gives an empty query, so a caller has to tell that case apart before
    // searching.
    EXPECT_EQ(FtsQuery("...", kFormat3), "");
    // Operators and syntax arrive as plain words or separators, never as syntax.
    EXPECT_EQ(FtsQuery("a OR b NOT c", kFormat3), "\"a\" \"or\" \"b\" \"not\" \"c\"");
    EXPECT_EQ(FtsQuery("words: NEAR(x y) \"q\" *", kFormat3), "\"word\" \"near\" \"x\" \"y\" \"q\"");
}

// The two decoders differ in the plus sign: percent decoding keeps it and form decoding makes it a
// space. In the first input the literal plus and the decoded %2b therefore give "++".
TEST(Text, PercentDecoding) {
    std::string out;
    EXPECT_TRUE(PercentDecode("red%20shoes+%2b&x#y", out));
    EXPECT_EQ(out, "red shoes++&x#y");
    // An escape cut short or holding a non-hex digit fails the whole decoding instead of being
    // passed through as text.
    EXPECT_FALSE(PercentDecode("%2", out));
    EXPECT_FALSE(PercentDecode("%zz", out));
    EXPECT_FALSE(PercentDecode("a%", out));
    EXPECT_TRUE(FormDecode("red+shoes%2B", out));
    EXPECT_EQ(out, "red shoes+");
    // The space is written as %20 and the plus as %2B, so the target reads the same under either
    // decoder.
    EXPECT_EQ(SuggestionTarget("red shoes+&"),
              "/d/searchinventory/suggestion/?term=red%20shoes%2B%26");
}

TEST(Text, CodePage) {
    const CCodePage cp1252("1252");
    EXPECT_EQ(cp1252.Label(), "windows-1252");
    std::string out;
    EXPECT_TRUE(cp1252.ToUtf8("caf\xE9 \x80", out));
    EXPECT_EQ(out, "caf\xC3\xA9 \xE2\x82\xAC");
    // Both directions report failure for what the page lacks, rather than putting a substitute
    // character in its place.
    EXPECT_FALSE(cp1252.ToUtf8("\x81", out));       // undefined in Windows-1252
    EXPECT_FALSE(cp1252.FromUtf8("\xC4\x81", out)); // a with macron
    EXPECT_EQ(CCodePage("CP1251").Label(), "windows-1251");
    // An unknown name fails at construction, before there is an object to convert with.
    EXPECT_THROW(CCodePage("no-such-code-page"), std::invalid_argument);
}

// The value is compared only for numbers and ranges; in the other rows it just fills the field.
struct CountCase {
    const char* cell;
    ECountKind kind;
    long long value;
};

TEST(Import, CountCells) {
    // A separator counts as grouping when three digits follow, as in "1,234"; in "1,23" it is a
    // decimal sign, and 1.23 rounds to 1 just as 12.5 rounds to 13. A range is worth its lower
    // end, so "1K – 10K" gives 1000, and one whose lower end exceeds the upper is invalid.
    const CountCase cases[] = {
        {"1234", ECountKind::Number, 1234},
        {"1,234", ECountKind::Number, 1234},
        {"1.234.567", ECountKind::Number, 1234567},
        {"1 234", ECountKind::Number, 1234},
        {"12.5", ECountKind::Number, 13},
        {"1.5K", ECountKind::Number, 1500},
        {"2M", ECountKind::Number, 2000000},
        {"1K \xE2\x80\x93 10K", ECountKind::Range, 1000},
        {"100 - 1,000", ECountKind::Range, 100},
        {"10\xE2\x80\x93"
         "100",
         ECountKind::Range, 10},
        {"--", ECountKind::NoData, 0},
        {"", ECountKind::NoData, 0},
        {"n/a", ECountKind::NoData, 0},
        {"-5", ECountKind::Invalid, 0},
        {"abc", ECountKind::Invalid, 0},
        {"1,23", ECountKind::Number, 1},
        {"10K - 1K", ECountKind::Invalid, 0},
    };
    for (const CountCase& c : cases) {
        const SCount count = ParseCount(c.cell);
        EXPECT_EQ(count.kind, c.kind) << c.cell;
        if (c.kind == ECountKind::Number || c.kind == ECountKind::Range) {
            EXPECT_EQ(count.value, c.value) << c.cell;
        }
    }
}
