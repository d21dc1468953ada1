// The language guess: per keyword on realistic search phrases of each language, on mixed
// inventories, and what export file names and title lines say.
#include "service/src/text/KeywordLanguage.h"
#include "service/src/text/LanguageGuess.h"
#include "tests/service/LanguagePhrases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <stdexcept>

using namespace tarvelo;
using language_phrases::All;
using language_phrases::SPhrases;

namespace {

using Keywords = std::vector<std::string>;
using Codes = std::vector<std::string>;

// Looks the set up by its code, taking the first match. The reference points into what All()
// returns, so those sets have to outlive the call. An unknown code throws, so a mistyped code
// fails the test instead of quietly giving it an empty inventory.
const SPhrases& PhrasesOf(const std::string& code) {
    for (const SPhrases& set : All())
        if (set.code == code)
            return set;
    throw std::invalid_argument(code);
}

// count keywords taken in turn from one language's phrases.
Keywords Take(const std::string& code, std::size_t count) {
    const std::vector<std::string>& phrases = PhrasesOf(code).phrases;
    Keywords keywords;
    // The index wraps round, so count may be larger than the list: with 50 phrases, keyword 50 is
    // phrase 0 again and 400 keywords hold each phrase eight times. The list must not be empty
    // when count is above zero, as the modulo would then divide by zero.
    for (std::size_t at = 0; at < count; ++at)
        keywords.push_back(phrases[at % phrases.size()]);
    return keywords;
}

// Appends the parts in the order given and leaves duplicates in. The order matters to the callers:
// it lets a test put the smaller language first, or beyond the reach of a sample.
Keywords Joined(std::initializer_list<Keywords> parts) {
    Keywords all;
    for (const Keywords& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Letters in no language's order: two or three "words" of random consonants and vowels.
Keywords Noise(std::size_t count) {
    // A fixed start value gives the same keywords on every run, so a failing inventory can be
    // repeated.
    std::uint32_t state = 12345;
    // Unsigned arithmetic wraps at 32 bits, which is the generator's modulus. The low bits of such
    // a generator repeat after short cycles, so the callers shift them away and use the upper 16,
    // which also keeps the value non-negative once cast to int.
    const auto next = [&] { return state = state * 1103515245u + 12345u; };
    Keywords keywords;
    for (std::size_t at = 0; at < count; ++at) {
        std::string keyword;
        // The bound is drawn anew at each check and is 2 or 3. Words 0 and 1 therefore always
        // pass, word 2 passes only on a 3, and a fourth word is impossible.
        for (int word = 0; word < 2 + static_cast<int>(next() >> 16) % 2; ++word) {
            if (word > 0)
                keyword += ' ';
            // Here too each check draws a new bound, from 3 to 7. Three letters are certain, a
            // fourth comes in four of five cases, a fifth in three of five of those, and seven is
            // the most. Short words are thus more frequent than long ones. Changing the number of
            // draws changes every keyword after it.
            for (int letter = 0; letter < 3 + static_cast<int>(next() >> 16) % 5; ++letter)
                keyword += static_cast<char>('a' + (next() >> 16) % 26);
        }
        keywords.push_back(keyword);
    }
    return keywords;
}

// Ten phrases in a script other than Latin, one of them with a Latin word and a number in it.
// Alone they must give no language, and next to ten English phrases they must not keep English
// from being found.
Keywords Cyrillic() {
    return {"купить кроссовки",   "чехол для iphone 15",    "погода завтра москва",
            "пицца рядом",        "кожаная куртка мужская", "лучшая кофемашина",
            "дешевые авиабилеты", "как быстро похудеть",    "ремонт стиральных машин",
            "снять квартиру"};
}

// Thirty keywords of names, model codes and bare numbers, which must not add up to a language
// however many there are. One English phrase among them, 1 of 31, must not tip the result either.
Keywords BrandsAndNumbers() {
    return {"iphone 15 pro max",
            "samsung galaxy s24",
            "nike air max 90",
            "adidas ultraboost 22",
            "ps5",
            "xbox series x",
            "bmw x5 2021",
            "audi a4 b8",
            "macbook pro m3",
            "airpods pro 2",
            "rtx 4090",
            "gopro hero 12",
            "dyson v15",
            "lego 42115",
            "zara",
            "ikea",
            "netflix",
            "spotify",
            "tesla model 3",
            "rolex submariner",
            "123456",
            "2024",
            "0800 123 456",
            "a4",
            "gucci",
            "levis 501",
            "canon eos r6",
            "sony wh-1000xm5",
            "kindle paperwhite",
            "nintendo switch oled"};
}

// Per-keyword figures for one language's phrases.
struct SAccuracy {
    // Measure raises exactly one of the three for each phrase, so together they equal the size of
    // the set.
    std::size_t right = 0, wrong = 0, untold = 0;
    // Wrong guesses by the code that was guessed, which shows which languages get mixed up. Its
    // counts add up to wrong.
    std::map<std::string, std::size_t> wrongAs;
    // Percentage of part in of; 100.0 makes the division a floating-point one, so 45 of 60 gives
    // 75. An empty set gives 0, which then fails the lower limit for right guesses in the tests.
    double Share(std::size_t part, std::size_t of) const { return of ? 100.0 * part / of : 0; }
};

SAccuracy Measure(const SPhrases& set) {
    SAccuracy accuracy;
    for (const std::string& phrase : set.phrases) {
        const SKeywordLanguage guess = KeywordLanguage(phrase);
        // A negative language means no guess. It has to be sorted out first: its code is the empty
        // string, which would match no set and be counted as wrong.
        if (guess.language < 0) {
            ++accuracy.untold;
        } else if (LanguageCode(guess.language) == std::string(set.code)) {
            ++accuracy.right;
        } else {
            ++accuracy.wrong;
            ++accuracy.wrongAs[LanguageCode(guess.language)];
        }
    }
    return accuracy;
}

void Print(const SPhrases& set, const SAccuracy& accuracy) {
    const std::size_t total = set.phrases.size();
    // Shares are rounded to whole percents for printing only, while the tests compare the exact
    // values. With 3 wrong of 55 the line says 5%, yet 5.45 is over a limit of 5.
    std::cout << set.code << ": " << total << " phrases, " << std::fixed << std::setprecision(0)
              << accuracy.Share(accuracy.right, total) << "% right, "
              << accuracy.Share(accuracy.wrong, total) << "% wrong, "
              << accuracy.Share(accuracy.untold, total) << "% not told";
    for (const auto& [code, count] : accuracy.wrongAs)
        std::cout << " " << code << ":" << count;
    std::cout << std::endl;
}

// Returns a copy of the whole list, each phrase once, unlike Take, which repeats phrases to reach
// a count. The qualified name in the loop is needed, since this function has the same name as the
// one it reads from.
Keywords HeldOut(const std::string& code) {
    for (const SPhrases& set : language_phrases::HeldOut())
        if (set.code == code)
            return set.phrases;
    throw std::invalid_argument(code);
}

} // namespace

// Every phrase set: how many phrases are guessed right, wrong or not at all. The large sets
// (40 and more) must be mostly right and seldom wrong; a wrong guess is worse than none, since
// it stems the keyword in a language it is not in.
TEST(LanguageGuess, PerKeywordAccuracyOnEachLanguagesPhrases) {
    for (const SPhrases& set : All()) {
        const SAccuracy accuracy = Measure(set);
        const std::size_t total = set.phrases.size();
        // Printed before the checks, so the figures can be compared between runs even when the
        // test passes.
        Print(set, accuracy);
        // In a small set one phrase weighs more, hence the looser limits. Of 20 phrases two wrong
        // are 10% and still pass; of 40, two wrong are 5% and pass, but three are 7.5% and fail.
        const bool large = total >= 40;
        EXPECT_GE(accuracy.Share(accuracy.right, total), large ? 80.0 : 55.0) << set.code;
        EXPECT_LE(accuracy.Share(accuracy.wrong, total), large ? 5.0 : 10.0) << set.code;
    }
}

// Phrases of topics the tables were not made from: the figures to expect of new inventories.
TEST(LanguageGuess, PerKeywordAccuracyOnHeldOutPhrases) {
    for (const SPhrases& set : language_phrases::HeldOut()) {
        const SAccuracy accuracy = Measure(set);
        const std::size_t total = set.phrases.size();
        Print(set, accuracy);
        // The floor is lower than for the sets above, but the limit on wrong guesses is no looser
        // than for their small sets. On unfamiliar topics the guess may stay silent more often,
        // not be wrong more often.
        EXPECT_GE(accuracy.Share(accuracy.right, total), 45.0) << set.code;
        EXPECT_LE(accuracy.Share(accuracy.wrong, total), 10.0) << set.code;
    }
}

TEST(LanguageGuess, KeywordScripts) {
    struct SCase {
        const char* keyword;
        EKeywordScript script;
    };
    // One word in another script outweighs Latin words beside it, whichever comes first. Digits
    // alone and the empty keyword have no script. In the last case 0xC3 announces a two-byte
    // character that 0x28, an opening bracket, cannot complete; the letters after it must still be
    // read.
    const SCase cases[] = {
        {"running shoes", EKeywordScript::Latin}, {"größe 42", EKeywordScript::Latin},
        {"чехол iphone", EKeywordScript::Other}, // Cyrillic, with a Latin brand
        {"παπούτσια", EKeywordScript::Other},     {"iphone 手机壳", EKeywordScript::Other},
        {"12345", EKeywordScript::None},          {"", EKeywordScript::None},
        {"\xC3\x28 bad", EKeywordScript::Latin}, // a byte that is no UTF-8 parts the words
    };
    for (const SCase& c : cases)
        EXPECT_EQ(KeywordLanguage(c.keyword).script, c.script) << c.keyword;
}

// Single keywords the guess must get, each for a reason of its own.
TEST(LanguageGuess, KeywordsTellTheirLanguage) {
    struct SCase {
        const char* keyword;
        const char* code; // "" when it cannot be told
    };
    const SCase cases[] = {
        {"straße", "de"},                                // ß alone
        {"strasse kaufen", "de"},                        // ß typed as ss, with a German word
        {"guenstig", "de"},                              // umlaut typed as ue
        {"qu'est-ce que", "fr"},                         // elisions
        {"dell'acqua", "it"},     {"men's shoes", "en"}, // possessive
        {"canción", "es"},        {"coração", "pt"},     {"nike", ""}, // a brand says nothing
        {"iphone 15", ""},        {"de la", ""},                       // words of several languages
        {"şarkı sözleri", "tr"},
    };
    // EXPECT_STREQ compares the text; EXPECT_EQ on two C strings would compare their addresses.
    for (const SCase& c : cases)
        EXPECT_STREQ(LanguageCode(KeywordLanguage(c.keyword).language), c.code) << c.keyword;
}

TEST(LanguageGuess, Inventories) {
    struct SCase {
        const char* name;
        Keywords keywords;
        Codes expected;
    };
    // Expected codes are in order of weight, not of appearance: 80 German keywords before 320
    // English ones still give English first. A language with 20% of the keywords is named, one
    // with 2% (10 of 500) is not. Noise lowers no language below the limit even at half of the
    // set. Three English keywords are too few for an answer, while ten beside the Cyrillic ones
    // are enough.
    const SCase cases[] = {
        {"English", Take("en", 400), {"en"}},
        {"German", Take("de", 400), {"de"}},
        {"French", Take("fr", 400), {"fr"}},
        {"Spanish", Take("es", 400), {"es"}},
        {"Italian", Take("it", 400), {"it"}},
        {"Portuguese", Take("pt", 400), {"pt"}},
        {"Dutch", Take("nl", 400), {"nl"}},
        {"English, held out", HeldOut("en"), {"en"}},
        {"German, held out", HeldOut("de"), {"de"}},
        {"French, held out", HeldOut("fr"), {"fr"}},
        {"Spanish, held out", HeldOut("es"), {"es"}},
        {"Italian, held out", HeldOut("it"), {"it"}},
        {"Portuguese, held out", HeldOut("pt"), {"pt"}},
        {"Dutch, held out", HeldOut("nl"), {"nl"}},
        {"80% English, 20% German", Joined({Take("en", 320), Take("de", 80)}), {"en", "de"}},
        {"20% German first, 80% English", Joined({Take("de", 80), Take("en", 320)}), {"en", "de"}},
        {"98% English, 2% noise", Joined({Take("en", 490), Noise(10)}), {"en"}},
        {"98% English, 2% Spanish", Joined({Take("en", 490), Take("es", 10)}), {"en"}},
        {"English and noise, half each", Joined({Take("en", 200), Noise(200)}), {"en"}},
        {"Spanish and Portuguese", Joined({Take("es", 250), Take("pt", 150)}), {"es", "pt"}},
        {"Cyrillic only", Cyrillic(), {}},
        {"Cyrillic and English", Joined({Cyrillic(), Take("en", 10)}), {"en"}},
        {"brand names and numbers only", BrandsAndNumbers(), {}},
        {"brands with a few English", Joined({BrandsAndNumbers(), Take("en", 1)}), {}},
        {"noise only", Noise(300), {}},
        {"nothing", {}, {}},
        {"too few to tell", Take("en", 3), {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(GuessLanguages(c.keywords), c.expected) << c.name;
}

// More keywords than the sample: the sample reaches the end, where the second language is.
TEST(LanguageGuess, SampleSpansTheWholeSet) {
    // English fills one and a half samples and German one more, so German is 40% of the set.
    // Reading just the first kLanguageSample keywords would meet English alone and miss it.
    const Keywords keywords =
        Joined({Take("en", 3 * kLanguageSample / 2), Take("de", kLanguageSample)});
    // The parentheses keep the macro from taking the comma inside the braces as the start of
    // another argument.
    EXPECT_EQ(GuessLanguages(keywords), (Codes{"en", "de"}));
}

TEST(LanguageGuess, ExportHints) {
    struct SCase {
        const char* name;
        const char* fileName;
        std::vector<std::string> lines;
        const char* expected;
    };
    const std::vector<std::string> planner = {"Keyword Stats 2024-05-01 at 10_00_00",
                                              "All locations",
                                              "Keyword\tCurrency\tAvg. monthly searches"};
    // Builds an export whose second line is the given location text. The data row's keyword is
    // itself a country name, so a guess that read past the header would answer German in the cases
    // that expect another result.
    const auto plannerIn = [](const char* locations) {
        return std::vector<std::string>{"Keyword Stats 2024-05-01 at 10_00_00", locations,
                                        "Keyword\tCurrency\tAvg. monthly searches",
                                        "germany\tEUR\t10"};
    };
    // An empty result means no hint. A country counts only if it points to one language, and
    // several countries only if they agree: Germany with Austria gives de, with France nothing. An
    // unrecognized place voids the line even beside a known country. In a file name the code must
    // stand in the full pattern with a date after it. When name and location line disagree, the
    // name wins, as the last case shows.
    const SCase cases[] = {
        {"Semrush us", "keyword_broad-match_us_2024-01-02.csv", {}, "en"},
        {"Semrush uk", "keyword_broad-match_uk_2024-01-02.csv", {}, "en"},
        {"Semrush de", "keyword_broad-match_de_2024-01-02.csv", {}, "de"},
        {"Semrush fr", "keyword_related_fr_2024-01-02.csv", {}, "fr"},
        {"Semrush es", "keyword_broad-match_es_2024-01-02.csv", {}, "es"},
        {"Semrush it", "keyword_broad-match_it_2024-01-02.csv", {}, "it"},
        {"Semrush br", "keyword_broad-match_br_2024-01-02.csv", {}, "pt"},
        {"Semrush ru", "keyword_broad-match_ru_2024-01-02.csv", {}, "ru"},
        {"Semrush nl", "keyword_broad-match_nl_2024-01-02.csv", {}, "nl"},
        {"Semrush mobile", "keyword_broad-match_mobile-de_2024-01-02.csv", {}, "de"},
        {"Semrush extended", "keyword_broad-match_fr-ext_2024-01-02.csv", {}, "fr"},
        {"upper case, in a folder", "C:\\Exports\\Keyword_Broad-Match_IT_2024-01-02.CSV", {}, "it"},
        {"Semrush ca: two languages", "keyword_broad-match_ca_2024-01-02.csv", {}, ""},
        {"Semrush ch: three languages", "keyword_broad-match_ch_2024-01-02.csv", {}, ""},
        {"unknown database", "keyword_broad-match_zz_2024-01-02.csv", {}, ""},
        {"no date after the code", "keyword_broad-match_us.csv", {}, ""},
        {"plain name", "keywords.csv", {}, ""},
        {"a word that is a code", "shoes_de.csv", {}, ""},
        {"Planner, all locations", "Keyword Stats 2024-05-01 at 10_00_00.csv", planner, ""},
        {"Planner, one country", "Keyword Stats.csv", plannerIn("Germany"), "de"},
        {"Planner, countries of one language", "x.csv", plannerIn("Germany, Austria"), "de"},
        {"Planner, quoted", "x.csv", plannerIn("\"Brazil\""), "pt"},
        {"Planner, countries of two languages", "x.csv", plannerIn("Germany, France"), ""},
        {"Planner, a region", "x.csv", plannerIn("Bavaria, Germany"), ""},
        {"Planner, a language named", "x.csv", plannerIn("Spanish"), "es"},
        {"not Planner: no title", "x.csv", {"Keyword,Volume", "germany,10"}, ""},
        {"not Planner: another title", "x.csv", {"Report", "Germany", "Keyword,Volume"}, ""},
        {"Planner, the data rows say nothing",
         "x.csv",
         {"Keyword Stats 2024-05-01 at 10_00_00", "Keyword\tCurrency", "france\tEUR"},
         ""},
        {"the file name first", "keyword_broad-match_fr_2024-01-02.csv", plannerIn("Germany"),
         "fr"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(LanguageFromExport(c.fileName, c.lines), c.expected) << c.name;
}
