/*
 * Reads an inventory into one plain value, so that a test can hold it, compare it with == and see
 * both sides printed when they differ. SqliteState opens the file read-only and PgState makes its
 * own connection; each reads afresh, so a state kept from before a change can be set against a
 * later one. The comparison goes element by element, so the two readers must fill a field in the
 * same order and form. Ids give the keywords their order and are then dropped: two inventories
 * whose ids are spaced differently still compare equal.
 */
#pragma once

// What an inventory holds, read alike from an SQLite file and from PostgreSQL, so that tests can
// compare the two: the keywords in rank order (by id), each keyword's index words, the spelling
// table's words, the languages and the related words.

#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Statement.h"
#include "service/src/postgres/PgConnection.h"
#include "service/src/postgres/PgSchema.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvelo::test {

struct SInventoryState {
    std::vector<std::pair<std::string, std::int64_t>> rows; // by id
    // The order of the words within a keyword counts in the comparison, and a keyword without
    // words has an empty list here, not a missing entry.
    std::map<std::string, std::vector<std::string>> words;  // keyword: its index words
    // word, script, keywords, the phonetic key a correction finds it by
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::string>> spelling;
    std::string languages, signature;
    // related_word (unit, related, score), related_form (unit, word, keywords), related_basis
    std::vector<std::tuple<std::string, std::string, double>> related;
    std::vector<std::tuple<std::string, std::string, std::int64_t>> forms;
    // Kept as a list of rows, so that a missing or doubled row shows as a difference.
    std::vector<std::pair<std::int64_t, std::int64_t>> basis;

    // A new field must be added here and to the printing below, or a difference in it goes unseen.
    // Scores are compared as exact doubles, with no tolerance.
    bool operator==(const SInventoryState& other) const {
        return rows == other.rows && words == other.words && spelling == other.spelling &&
               languages == other.languages && signature == other.signature &&
               related == other.related && forms == other.forms && basis == other.basis;
    }
};

// GoogleTest finds this operator through the namespace of its argument, so it has to stay beside
// the struct. Scores print with the stream's default six significant digits, fewer than ==
// compares.
inline std::ostream& operator<<(std::ostream& out, const SInventoryState& state) {
    out << "languages \"" << state.languages << "\" (" << state.signature << ")\n";
    for (const auto& [keyword, count] : state.rows) {
        out << "  " << keyword << " " << count << ":";
        // The state is const, so this looks the keyword up with find; operator[] could add an
        // entry and would not compile.
        const auto words = state.words.find(keyword);
        if (words != state.words.end())
            for (const std::string& word : words->second)
                out << " " << word;
        out << "\n";
    }
    for (const auto& [word, script, keywords, phonetic] : state.spelling)
        out << "  spelling " << word << " " << script << " " << keywords << " " << phonetic << "\n";
    for (const auto& [unit, related, score] : state.related)
        out << "  related " << unit << " " << related << " " << score << "\n";
    for (const auto& [unit, word, keywords] : state.forms)
        out << "  form " << unit << " " << word << " " << keywords << "\n";
    for (const auto& [keywords, changed] : state.basis)
        out << "  basis " << keywords << " " << changed << "\n";
    return out;
}

// The SQLite file's, its index words as the import gave them to its word index.
inline SInventoryState SqliteState(const std::string& db) {
    SInventoryState state;
    // Declared before the statements, which use its handle, so that it is destroyed after them.
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CStatement rows(inventory.Handle(), "SELECT keyword, count FROM keyword ORDER BY id");
    while (rows.Step()) {
        state.rows.emplace_back(rows.Text(0), rows.Int(1));
        // Assigning makes an entry even when the keyword yields no words, as PgState does too.
        state.words[rows.Text(0)] = PgIndexWords(inventory.Variants().IndexText(rows.Text(0)));
    }
    // The columns stand in the order of the tuple: langid is compared with PostgreSQL's script,
    // rank with its keywords and k2 with its phonetic.
    CStatement spelling(inventory.Handle(), "SELECT word, langid, rank, k2 FROM spelling_vocab");
    while (spelling.Step())
        state.spelling.emplace_back(spelling.Text(0), spelling.Int(1), spelling.Int(2),
                                    spelling.Text(3));
    // The query gives no order. Sorting whole tuples here puts both inventories' words in byte
    // order, whatever the databases' own sorting.
    std::sort(state.spelling.begin(), state.spelling.end());
    state.languages = inventory.StoredLanguages();
    state.signature = inventory.StoredWordSignature();
    // Sorted by the database, unlike the spelling words, so both databases must order this text
    // alike.
    CStatement related(inventory.Handle(),
                       "SELECT unit, related, score FROM related_word ORDER BY unit, related");
    while (related.Step())
        state.related.emplace_back(related.Text(0), related.Text(1), related.Real(2));
    CStatement forms(inventory.Handle(),
                     "SELECT unit, word, keywords FROM related_form ORDER BY unit");
    while (forms.Step())
        state.forms.emplace_back(forms.Text(0), forms.Text(1), forms.Int(2));
    CStatement basis(inventory.Handle(), "SELECT keywords, changed FROM related_basis");
    while (basis.Step())
        state.basis.emplace_back(basis.Int(0), basis.Int(1));
    return state;
}

// The queries run one by one with no transaction around them, so call this while nothing writes to
// the inventory.
inline SInventoryState PgState(const std::string& url) {
    SInventoryState state;
    CPgConnection connection(url);
    const CPgResult rows = connection.Exec("SELECT keyword, count FROM keyword ORDER BY id");
    for (int i = 0; i < rows.Rows(); ++i) {
        state.rows.emplace_back(rows.Text(i, 0), rows.Int(i, 1));
        // Makes an empty entry. A keyword with an empty array gives no row in the next query, and
        // without this it would be missing from the map and differ from SqliteState's.
        state.words[rows.Text(i, 0)];
    }
    // One row for each array item, numbered by its place: the words red and shoes of "red shoes"
    // come as items 1 and 2. Ordering by that number keeps the array's own order.
    const CPgResult words = connection.Exec(
        "SELECT k.keyword, w.word FROM keyword AS k, unnest(k.words) WITH ORDINALITY AS w(word, n)"
        " ORDER BY k.id, w.n");
    for (int i = 0; i < words.Rows(); ++i)
        state.words[words.Text(i, 0)].push_back(words.Text(i, 1));
    // A null phonetic key is read as empty text, the form it is compared in.
    const CPgResult spelling =
        connection.Exec("SELECT word, script, keywords, coalesce(phonetic, '') FROM spelling_word");
    for (int i = 0; i < spelling.Rows(); ++i)
        state.spelling.emplace_back(spelling.Text(i, 0), spelling.Int(i, 1), spelling.Int(i, 2),
                                    spelling.Text(i, 3));
    std::sort(state.spelling.begin(), state.spelling.end());
    // Row 0 is read without a check, so the schema must have been made first; that puts the single
    // row there.
    const CPgResult inventory =
        connection.Exec("SELECT languages, signature FROM tarvelo_inventory");
    state.languages = inventory.Text(0, 0);
    state.signature = inventory.Text(0, 1);
    const CPgResult related =
        connection.Exec("SELECT unit, related, score FROM related_word ORDER BY unit, related");
    for (int i = 0; i < related.Rows(); ++i)
        state.related.emplace_back(related.Text(i, 0), related.Text(i, 1), related.Real(i, 2));
    const CPgResult forms =
        connection.Exec("SELECT unit, word, keywords FROM related_form ORDER BY unit");
    for (int i = 0; i < forms.Rows(); ++i)
        state.forms.emplace_back(forms.Text(i, 0), forms.Text(i, 1), forms.Int(i, 2));
    const CPgResult basis = connection.Exec("SELECT keywords, changed FROM related_basis");
    for (int i = 0; i < basis.Rows(); ++i)
        state.basis.emplace_back(basis.Int(i, 0), basis.Int(i, 1));
    return state;
}

} // namespace tarvelo::test
