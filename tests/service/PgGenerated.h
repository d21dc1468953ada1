/*
 * Builds repeatable test data from fixed word lists. GeneratedRows makes the keywords with their
 * counts, and its result is handed to GeneratedRelations and GeneratedTerms, which draw keywords
 * from it; all three should therefore work on the same rows. Each starts a CSeeded of its own with
 * a constant seed, so calling one does not shift the draws of another. Within a function every
 * draw depends on those before it: one added, removed or moved changes all that follow.
 */
#pragma once

// A generated inventory for comparing an SQLite inventory with its copy in PostgreSQL: tens of
// thousands of keywords of English, German and Russian words (many of them with equal counts,
// so that ties decide the order), relations between them, a few keywords whose words no other
// keyword has; and the terms that look them up: words, pairs, beginnings, every operator,
// misspellings, unknown words.

#include "tests/service/TestSupport.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tarvelo::test {

// A small linear congruential generator: the same inventory on every run.
class CSeeded {
public:
    explicit CSeeded(std::uint64_t seed) : m_state(seed) {}
    // Gives 0 to n - 1; n must not be 0. The state wraps modulo 2^64, as unsigned arithmetic does,
    // and the result is taken from its upper 31 bits, since the low bits of such a generator
    // repeat after short periods.
    std::size_t Below(std::size_t n) {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>((m_state >> 33) % n);
    }

private:
    std::uint64_t m_state;
};

// One inner list for each language; GeneratedRows builds a keyword from a single list, so
// languages do not mix. Draws pick words by position: adding or moving one changes the inventory.
inline const std::vector<std::vector<std::string>>& GeneratedLanguages() {
    static const std::vector<std::vector<std::string>> languages = {
        {"coffee", "beans",   "machine", "grinder", "cups",    "tea",    "kettle",  "shoes",
         "boots",  "running", "trail",   "jacket",  "rain",    "bike",   "helmets", "wheel",
         "camera", "lens",    "phone",   "case",    "charger", "cables", "laptop",  "bags",
         "garden", "hose",    "lamps",   "chair",   "tables",  "desk",   "books",   "shelf",
         "car",    "tires",   "oil",     "filter",  "dog",     "food",   "cats",    "toys",
         "bed",    "pillows", "cheap",   "best",    "buy",     "review", "price",   "near",
         "me",     "how",     "to",      "what",    "is",      "why",    "for",     "with",
         "women",  "men's",   "kids",    "red",     "blue",    "e-mail", "c++",     "r&d"},
        {"kaffee",     "maschine", "bohnen",    "tasse",   "tee",       "kanne",  "schuhe",
         "laufschuhe", "jacke",    "regen",     "fahrrad", "helm",      "kamera", "objektiv",
         "handy",      "hülle",    "ladegerät", "kabel",   "tasche",    "garten", "schlauch",
         "lampe",      "stuhl",    "tisch",     "buch",    "regal",     "auto",   "reifen",
         "öl",         "hund",     "futter",    "katze",   "spielzeug", "bett",   "kissen",
         "günstig",    "beste",    "kaufen",    "test",    "preis",     "für",    "mit",
         "damen",      "herren",   "kinder",    "rot",     "blau",      "groß",   "straße",
         "weiß",       "wie",      "was"},
        {"кофе",    "зерна",     "чашка",   "чай",     "чайник",  "обувь",  "кроссовки", "куртка",
         "дождь",   "велосипед", "шлем",    "камера",  "телефон", "чехол",  "зарядка",   "кабель",
         "ноутбук", "сумка",     "сад",     "шланг",   "лампа",   "стул",   "стол",      "книга",
         "полка",   "машина",    "шины",    "масло",   "собака",  "корм",   "кошка",     "игрушка",
         "кровать", "подушка",   "дешево",  "лучший",  "купить",  "отзывы", "цена",      "для",
         "женские", "мужские",   "детские", "красный", "синий",   "черный", "как",       "что",
         "почему",  "ёлка"},
    };
    return languages;
}

// Keywords no other keyword shares a word with: their pages show related keywords.
inline const std::vector<std::string>& LoneKeywords() {
    static const std::vector<std::string> lone = {"coffeemachine", "kaffeevollautomat",
                                                  "кофемашина",    "espressomaschine",
                                                  "teekanne",      "чайнички"};
    return lone;
}

// perLanguage counts distinct keywords, so the result has three times as many rows plus the 6 lone
// ones. It must not exceed what one to four words of a list can form, or the loop would not end.
inline Rows GeneratedRows(std::size_t perLanguage) {
    CSeeded random(20261219);
    // Few distinct counts: many keywords tie, and their order is the keyword's bytes.
    static const long long kCounts[] = {
        0,   10,  20,  30,  50,   70,   90,   110,  140,  170,  210,  260,   320,   390,
        480, 590, 720, 880, 1000, 1300, 1600, 2400, 3600, 5400, 8100, 12000, 22000, 40000};
    Rows rows;
    std::set<std::string> seen;
    for (const std::vector<std::string>& words : GeneratedLanguages()) {
        for (std::size_t made = 0; made < perLanguage;) {
            const std::size_t length = 1 + random.Below(4);
            std::string keyword;
            for (std::size_t w = 0; w < length; ++w)
                keyword += (w ? " " : "") + words[random.Below(words.size())];
            // A repeat is drawn again without counting; seen spans the languages, so no drawn
            // keyword comes twice.
            if (!seen.insert(keyword).second)
                continue;
            rows.emplace_back(keyword, kCounts[random.Below(std::size(kCounts))]);
            ++made;
        }
    }
    // 30000 to 35000, counts that kCounts does not hold, so no lone keyword ties with another row.
    for (std::size_t i = 0; i < LoneKeywords().size(); ++i)
        rows.emplace_back(LoneKeywords()[i], 30000 + static_cast<long long>(i) * 1000);
    return rows;
}

// Relations as `relations` takes them: groups of keywords, each linked to the next.
inline std::string GeneratedRelations(const Rows& rows) {
    CSeeded random(7);
    std::string lines;
    // Numbered 1 to 300 with links 1-2 up to 299-300, a single chain. The lone keywords follow as
    // groups 301 to 306, each with one drawn keyword and no link.
    constexpr std::size_t kGroups = 300;
    for (std::size_t group = 1; group <= kGroups; ++group) {
        for (int member = 0; member < 5; ++member)
            lines += "member\t" + std::to_string(group) + "\t" +
                     rows[random.Below(rows.size())].first + "\n";
        if (group < kGroups)
            lines +=
                "link\t" + std::to_string(group) + "\t" + std::to_string(group + 1) + "\t0.5\n";
    }
    // The lone keywords' own groups, so that their pages show relations too.
    for (std::size_t i = 0; i < LoneKeywords().size(); ++i)
        lines += "member\t" + std::to_string(kGroups + 1 + i) + "\t" + LoneKeywords()[i] +
                 "\nmember\t" + std::to_string(kGroups + 1 + i) + "\t" +
                 rows[random.Below(rows.size())].first + "\n";
    return lines;
}

// The word with one edit: a letter left out, two swapped, or one doubled.
inline std::string Misspelt(const std::string& word, std::size_t edit) {
    std::vector<std::string> letters;
    for (std::size_t at = 0; at < word.size();) {
        std::size_t end = at + 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 letter, so "ö" stays one piece and the edits
        // below cannot split it.
        while (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80)
            ++end;
        letters.push_back(word.substr(at, end - at));
        at = end;
    }
    if (letters.size() < 4)
        return word + word.substr(0, 1);
    // From 1 to the last letter but one: the first letter stays, and the swap has a right
    // neighbour. With "kettle", edit 6 gives 3 and drops a letter, "ketle"; edit 7 gives 4 and
    // swaps, "kettel".
    const std::size_t at = 1 + edit % (letters.size() - 2);
    switch (edit % 3) {
    case 0:
        letters.erase(letters.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    case 1:
        std::swap(letters[at], letters[at + 1]);
        break;
    default:
        letters.insert(letters.begin() + static_cast<std::ptrdiff_t>(at), letters[at]);
    }
    std::string out;
    for (const std::string& letter : letters)
        out += letter;
    return out;
}

// The terms the comparison looks up.
inline std::vector<std::string> GeneratedTerms(const Rows& rows) {
    CSeeded random(42);
    std::vector<std::string> terms;
    const auto any = [&](const std::vector<std::string>& words) {
        return words[random.Below(words.size())];
    };
    for (const std::vector<std::string>& words : GeneratedLanguages()) {
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::string& word = words[w];
            terms.push_back(word);
            // The cut is in bytes: two letters of "coffee", but one of "кофе".
            terms.push_back(word.substr(0, 2) + "*");
            terms.push_back(word.substr(0, std::min<std::size_t>(word.size(), 7)) + "*");
            // The word's position picks the edit, so the three kinds take turns through the list.
            terms.push_back(Misspelt(word, w));
            terms.push_back(Misspelt(Misspelt(word, w), w + 1));
            terms.push_back("~" + word);
            terms.push_back("\"" + word + "\"");
        }
        for (int k = 0; k < 60; ++k) {
            // Declarators are evaluated left to right, so the draws keep their order; as function
            // arguments they would not have to. Two of them can be the same word.
            const std::string a = any(words), b = any(words), c = any(words);
            terms.push_back(a + " " + b);
            terms.push_back(a + " -" + b);
            terms.push_back("\"" + a + " " + b + "\"");
            terms.push_back(a + " OR " + b);
            terms.push_back(a + " OR " + b + " -" + c);
            terms.push_back(a + " " + b.substr(0, 3) + "*");
            terms.push_back("-" + a + " " + b.substr(0, 2) + "*");
            terms.push_back(a + " ~" + b);
            terms.push_back(Misspelt(a, k) + " " + b);
        }
    }
    // Whole keywords, so that these terms are themselves in the inventory.
    for (int k = 0; k < 400; ++k)
        terms.push_back(rows[random.Below(rows.size())].first);
    for (const std::string& lone : LoneKeywords())
        terms.push_back(lone);
    // Unknown words, other letter case, a double blank, operators with nothing to work on, and
    // spellings beside their listed forms: "weiss" for "weiß", "елка" for "ёлка".
    for (const char* other :
         {"qqqzz", "ывапрол", "xyzzy coffee", "Coffee", "KAFFEE", "КОФЕ", "coffee  beans", "*",
          "\"\"", "-coffee", "k*", "c++ r&d", "e-mail", "men's", "weiss", "strasse", "елка"})
        terms.push_back(other);
    return terms;
}

} // namespace tarvelo::test
