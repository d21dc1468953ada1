/*
 * Keeps count of how many keywords hold each word, and corrects search terms from those words.
 * KeptWords() decides which words count, both for the one-pass fill and for the changes of
 * CSpellingWords, so the two agree on every rank. A correction goes word by word: Correct() asks
 * Finds() whether the word leads anywhere, and if not, Nearest() takes candidates from the
 * inventory and measures them again with EditDistance(). RegisterSpelling() has to come before a
 * connection is opened, or that connection lacks the spellfix1 functions and tables.
 */
#include "service/src/inventory/Spelling.h"

#include "service/src/inventory/Inventory.h"
#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <sqlite3.h>

// SQLite's ext/misc/spellfix.c, compiled in with SQLITE_CORE.
extern "C" int sqlite3_spellfix_init(sqlite3* db, char** error, const sqlite3_api_routines* api);

namespace tarvelo {
namespace {

// The code points of well-formed UTF-8.
std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = utf8[i];
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte, and each following byte adds six bits.
        // For "é", bytes C3 A9, the lead gives 3 and the result is 3 * 64 + 0x29 = 0xE9. The
        // loop's second bound keeps a sequence cut off at the end from reading past the string.
        char32_t point = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// 1 Latin, 2 Greek, 3 Cyrillic, -1 any (a digit, "+", "#", "&"), 0 another script.
int ScriptOf(char32_t ch) {
    if ((ch >= '0' && ch <= '9') || ch == '+' || ch == '#' || ch == '&')
        return -1;
    // 0xD7 and 0xF7 are the signs for times and divided by, which sit among the accented Latin
    // letters without being letters.
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
        (ch >= 0xC0 && ch <= 0x24F && ch != 0xD7 && ch != 0xF7) || (ch >= 0x1E00 && ch <= 0x1EFF) ||
        (ch >= 0x2C60 && ch <= 0x2C7F) || (ch >= 0xA720 && ch <= 0xA7FF))
        return 1;
    if ((ch >= 0x370 && ch <= 0x3FF) || (ch >= 0x1F00 && ch <= 0x1FFF))
        return 2;
    if ((ch >= 0x400 && ch <= 0x52F) || (ch >= 0x1C80 && ch <= 0x1C8F) ||
        (ch >= 0x2DE0 && ch <= 0x2DFF) || (ch >= 0xA640 && ch <= 0xA69F))
        return 3;
    return 0;
}

} // namespace

std::vector<std::string> KeptWords(const std::string& keyword) {
    std::vector<std::string> words = WordsAsTyped(keyword);
    // Sorted first, because unique() drops only equal neighbours. A keyword that has a word twice
    // must count once for it, as the rank is a number of keywords and not of occurrences.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    words.erase(std::remove_if(words.begin(), words.end(),
                               [](const std::string& word) { return WordScript(word) == 0; }),
                words.end());
    return words;
}

void RegisterSpelling() {
    static std::once_flag once;
    // SQLite declares the parameter as a function without arguments but calls it as an extension's
    // entry point with three, hence the cast.
    std::call_once(
        once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&sqlite3_spellfix_init)); });
}

namespace {

// spellfix1's phonetic hash of a word's transliteration, through an in-memory connection of the
// thread's own that has its functions.
std::string PhoneticHash(const std::string& word) {
    struct SMemory {
        sqlite3* db = nullptr;
        ~SMemory() { sqlite3_close(db); }
    };
    // One connection per thread needs no lock between threads, and it is closed when its thread
    // ends. It is opened at the first use, after RegisterSpelling(), so that it has the two
    // functions called below.
    thread_local SMemory memory;
    if (!memory.db) {
        RegisterSpelling();
        if (sqlite3_open(":memory:", &memory.db) != SQLITE_OK)
            throw CInventoryError("no memory for the spelling keys");
    }
    CStatement hash(memory.db, "SELECT spellfix1_phonehash(spellfix1_translit(?1))");
    return hash.Bind(1, word).Step() ? hash.Text(0) : "";
}

// Its longest key, as it cuts them.
constexpr std::size_t kLongestKey = 32 - 2;
// How many characters of the key its candidates share, unless the key is that short.
constexpr std::size_t kKeyScope = 3;

} // namespace

std::string SpellingKey(const std::string& word) {
    return PhoneticHash(word);
}

SSpellingKeys SpellingKeysOf(const std::string& word) {
    std::string key = PhoneticHash(word);
    if (key.size() > kLongestKey)
        key.resize(kLongestKey);
    // A key longer than three characters is cut to three, one of exactly three to two, and a
    // shorter one stays whole. So "BACDE" gives the range from "BAC" to "BACZ", and "BAC" the
    // range from "BA" to "BAZ".
    std::size_t scope = kKeyScope;
    if (key.size() <= scope)
        scope = key.size() > 2 ? key.size() - 1 : key.size();
    key.resize(scope);
    return {key, key + "Z"};
}

bool HasSpellingTable(sqlite3* db) {
    CStatement table(db, "SELECT 1 FROM main.sqlite_schema WHERE type = 'table'"
                         " AND name = 'spelling'");
    return table.Step();
}

void CreateSpellingTable(sqlite3* db) {
    CStatement(db, "CREATE VIRTUAL TABLE main.spelling USING spellfix1").Step();
    // Creating the virtual table also creates spelling_vocab, so the index can only follow it.
    CStatement(db, "CREATE INDEX main.spelling_vocab_word ON spelling_vocab(word)").Step();
}

void FillSpellingTable(sqlite3* db) {
    // Sorted, so that the same keywords give the same file.
    std::map<std::string, std::int64_t> holders;
    CStatement read(db, "SELECT keyword FROM main.keyword");
    // A new word starts at 0 in the map, and KeptWords() gives it once per keyword, so the sum is
    // the number of keywords that hold it. All distinct words are in memory before the first
    // insert.
    while (read.Step())
        for (std::string& word : KeptWords(read.Text(0)))
            ++holders[std::move(word)];
    CStatement insert(db, "INSERT INTO main.spelling(word, rank, langid) VALUES(?1, ?2, ?3)");
    for (const auto& [word, count] : holders) {
        insert.Bind(1, word).Bind(2, count).Bind(3, static_cast<std::int64_t>(WordScript(word)));
        insert.Step();
        insert.Reset();
    }
}

// Starts at -1, no letter seen yet; digits and signs leave it so, and the first letter sets the
// script. "c++" gives 1, a Latin letter next to a Cyrillic one gives 0, and "2024" ends at -1,
// which the last line turns into 0.
int WordScript(const std::string& word) {
    int script = -1;
    for (const char32_t ch : CodePoints(word)) {
        const int own = ScriptOf(ch);
        if (own == 0 || (own > 0 && script > 0 && own != script))
            return 0;
        if (own > 0)
            script = own;
    }
    return std::max(script, 0);
}

std::size_t EditDistance(const std::string& a, const std::string& b, std::size_t limit) {
    const std::vector<char32_t> s = CodePoints(a), t = CodePoints(b);
    // Each edit changes the length by at most one, so a greater difference in length cannot be
    // made up within the limit.
    if ((s.size() > t.size() ? s.size() - t.size() : t.size() - s.size()) > limit)
        return limit + 1;
    // Three rows of the table of distances between beginnings: two back for a swap.
    std::vector<std::size_t> before(t.size() + 1), last(t.size() + 1), row(t.size() + 1);
    // The row for an empty beginning of a: reaching the first j letters of b takes j insertions.
    for (std::size_t j = 0; j <= t.size(); ++j)
        last[j] = j;
    for (std::size_t i = 1; i <= s.size(); ++i) {
        row[0] = i;
        std::size_t least = row[0];
        for (std::size_t j = 1; j <= t.size(); ++j) {
            const std::size_t replace = last[j - 1] + (s[i - 1] != t[j - 1]);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
            // A swap builds on the distance before both letters. For "form" and "from" at i = j =
            // 3 that is "f" against "f", 0, so the swap makes it 1 where two replacements would
            // make 2. A swapped pair is not edited further: "ca" to "abc" counts 3.
            if (i > 1 && j > 1 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
            least = std::min(least, row[j]);
        }
        // No later row can come back within the limit. A cell builds on the row above or on a swap
        // from two rows up plus one, and the least of that row is at most one lower than the least
        // of the row after it.
        if (least > limit)
            return limit + 1;
        // Two swaps move the rows on without copying: last becomes before, row becomes last, and
        // the oldest is left to be overwritten. The finished row is therefore in last when the
        // loop ends.
        std::swap(before, last);
        std::swap(last, row);
    }
    return std::min(last[t.size()], limit + 1);
}

// Counts code points, not bytes: a Cyrillic word of five letters takes ten bytes and is still
// allowed 1 edit, not 2.
std::size_t AllowedEdits(const std::string& word) {
    const std::size_t letters = CodePoints(word).size();
    return letters < 3 ? 0 : letters <= 5 ? 1 : 2;
}

struct CSpellingWords::SStatements {
    explicit SStatements(sqlite3* db)
        : find(db, "SELECT id, rank FROM main.spelling_vocab WHERE word = ?1"),
          insert(db, "INSERT INTO main.spelling(word, rank, langid) VALUES(?1, 1, ?2)"),
          rank(db, "UPDATE main.spelling_vocab SET rank = ?2 WHERE id = ?1"),
          remove(db, "DELETE FROM main.spelling_vocab WHERE id = ?1") {}
    CStatement find, insert, rank, remove;
};

CSpellingWords::CSpellingWords(sqlite3* db) {
    // Looked up first, because the statements name the spelling tables and could not be prepared
    // without them.
    if (HasSpellingTable(db))
        m_statements = std::make_unique<SStatements>(db);
}

CSpellingWords::~CSpellingWords() = default;

// A word's rank changes in its row of spelling_vocab itself: spellfix1 reads the rank as it is
// stored, and only the word makes its phonetic keys.
void CSpellingWords::Add(const std::string& keyword) {
    if (!m_statements)
        return;
    SStatements& s = *m_statements;
    for (const std::string& word : KeptWords(keyword)) {
        s.find.Bind(1, word);
        if (s.find.Step()) {
            // The id and rank are read before find is reset, as a reset statement has no row to
            // read from.
            s.rank.Bind(1, s.find.Int(0)).Bind(2, s.find.Int(1) + 1);
            s.find.Reset();
            s.rank.Step();
            s.rank.Reset();
            continue;
        }
        s.find.Reset();
        // A new word goes in through the virtual table, not through spelling_vocab, so that
        // spellfix1 makes its phonetic keys. The statement sets its rank to 1, for this keyword.
        s.insert.Bind(1, word).Bind(2, static_cast<std::int64_t>(WordScript(word)));
        s.insert.Step();
        s.insert.Reset();
    }
}

void CSpellingWords::Remove(const std::string& keyword) {
    if (!m_statements)
        return;
    SStatements& s = *m_statements;
    for (const std::string& word : KeptWords(keyword)) {
        s.find.Bind(1, word);
        if (!s.find.Step()) {
            s.find.Reset();
            continue;
        }
        const std::int64_t id = s.find.Int(0), rank = s.find.Int(1);
        s.find.Reset();
        // A word's row goes with the last keyword that holds it: rank 3 becomes 2, and rank 1
        // deletes the row. Both statements take the id as ?1, so it is bound after the choice.
        CStatement& change = rank > 1 ? s.rank.Bind(2, rank - 1) : s.remove;
        change.Bind(1, id);
        change.Step();
        change.Reset();
    }
}

std::string CSpelling::Correct(const std::string& termUtf8, CVariants& variants) {
    if (!m_inventory.HasSpelling() ||
        ParseSearch(termUtf8, ETextRules::Variants, &variants).hasOperators)
        return "";
    std::vector<std::string> words = WordsAsTyped(termUtf8);
    bool changed = false;
    // All or nothing: one word with neither a match nor a neighbour gives up the whole term. With
    // "widget" in the table, "blue widgt" keeps "blue" if that finds something and becomes "blue
    // widget".
    for (std::string& word : words) {
        if (Finds(word, variants))
            continue;
        std::optional<std::string> nearest = Nearest(word);
        if (!nearest)
            return "";
        word = std::move(*nearest);
        changed = true;
    }
    if (!changed)
        return "";
    std::string corrected;
    for (const std::string& word : words)
        corrected += (corrected.empty() ? "" : " ") + word;
    return corrected;
}

// Whether the word, or a close variant of it, is in the word index.
bool CSpelling::Finds(const std::string& word, CVariants& variants) {
    const std::string query = FtsMatch(ParseSearch(word, ETextRules::Variants, &variants));
    // A word that leaves nothing to search for counts as found, so it stays as it is and does not
    // stop the others from being corrected.
    if (query.empty())
        return true;
    SCandidate any;
    return m_inventory.Candidates(query, std::numeric_limits<std::int64_t>::min())->Next(any);
}

std::optional<std::string> CSpelling::Nearest(const std::string& word) {
    const int script = WordScript(word);
    const std::size_t allowed = AllowedEdits(word);
    if (script == 0 || allowed == 0)
        return std::nullopt;
    // The most frequent within reach; of equally frequent ones the nearest, then byte order.
    std::optional<std::string> best;
    std::int64_t bestRank = 0;
    std::size_t bestEdits = 0;
    for (const SMatch& candidate : m_inventory.SpellingCandidates(word, script, allowed)) {
        const std::int64_t rank = candidate.count;
        const std::size_t edits = EditDistance(word, candidate.keyword, allowed);
        // At 0 edits the candidate is the word itself, which has just found nothing. Candidates
        // beyond the limit can occur because they are chosen by transliteration and only here
        // compared letter by letter.
        if (edits == 0 || edits > allowed)
            continue;
        // Rank comes before nearness: a word in 40 keywords at two edits beats one in 12 keywords
        // at one. The last comparison settles full ties, so the order in which candidates arrive
        // does not matter.
        if (!best || rank > bestRank ||
            (rank == bestRank &&
             (edits < bestEdits || (edits == bestEdits && candidate.keyword < *best)))) {
            best = candidate.keyword;
            bestRank = rank;
            bestEdits = edits;
        }
    }
    return best;
}

} // namespace tarvelo
