#pragma once

// The inventory's spelling table, which a term that finds nothing is corrected by:
//
//   spelling: a spellfix1 virtual table (SQLite's ext/misc/spellfix.c, compiled in), one row per
//       word of the inventory's keywords as WordsAsTyped (Text.h) cuts them; rank = how many
//       keywords hold the word, langid = its script (WordScript). Its rows live in the table
//       spelling_vocab, where the index spelling_vocab_word finds a word's row (spellfix1 itself
//       finds rows by their phonetic key only).
//
// spellfix1 compares words through an ASCII transliteration, by which "kxlo" is one edit from
// "кало" too: each script has its own langid, and a word is corrected within its script only.
// Its candidates are then measured again here, letter by letter (EditDistance), so that an edit
// is an edit in every script. The import keeps the table up to date (CSpellingWords); an
// inventory without it (one made before it existed) corrects nothing until its next import
// makes it.

#include "service/src/inventory/Statement.h"
#include "service/src/text/Variants.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace tarvelo {

// spellfix1 for every connection SQLite opens from now on; once a process, before the first.
void RegisterSpelling();

bool HasSpellingTable(sqlite3* db);
// The empty table and the index on its words.
void CreateSpellingTable(sqlite3* db);
// The words of every keyword in main.keyword into the (empty) table, in one pass.
void FillSpellingTable(sqlite3* db);

// The phonetic keys spellfix1 finds a word's candidates by (as its own query computes them): a
// candidate's stored key (spelling_vocab.k2, SpellingKey) is from first on and below last. For
// an inventory that keeps its spelling words elsewhere (postgres/PgInventory.h).
struct SSpellingKeys {
    std::string first, last;
};
SSpellingKeys SpellingKeysOf(const std::string& word);
// The key spellfix1 stores for a word (its k2).
std::string SpellingKey(const std::string& word);

// The langid of a word: 1 for Latin letters, 2 for Greek, 3 for Cyrillic (digits and "+#&"
// belong to any); 0 for a word of no letters, of another script or of two, which is neither
// kept nor corrected.
int WordScript(const std::string& word);

// The words of a keyword that the table keeps: WordsAsTyped, each once, in byte order, those of
// WordScript 0 left out.
std::vector<std::string> KeptWords(const std::string& keyword);

// Edits (a letter inserted, deleted or replaced, or two neighbours swapped) from a to b, counted
// in code points; past limit it stops and answers limit + 1.
std::size_t EditDistance(const std::string& a, const std::string& b, std::size_t limit);

// How many edits a word of this many letters may be corrected by: none below 3 letters (too many
// words are that close), 1 up to 5, 2 from 6 on.
std::size_t AllowedEdits(const std::string& word);

// The import's changes to the table, keyword by keyword (CRankedTable calls them wherever a
// keyword enters or leaves the word index). Without a table they do nothing: the import makes
// it afterwards from all keywords.
class CSpellingWords {
public:
    explicit CSpellingWords(sqlite3* db);
    ~CSpellingWords();
    void Add(const std::string& keyword);
    void Remove(const std::string& keyword);

private:
    struct SStatements;
    std::unique_ptr<SStatements> m_statements; // null without a table
};

class CInventory;

// Corrections for lookups, through what the inventory reads (CInventory::SpellingCandidates).
class CSpelling {
public:
    explicit CSpelling(CInventory& inventory) : m_inventory(inventory) {}

    // The term with each word that finds nothing (no keyword has it, nor a close variant of it
    // by the inventory's variants) replaced by the most frequent word of its script within
    // AllowedEdits(), as WordsAsTyped spells the words, joined by spaces. Empty when every word finds something, a word has no such neighbour,
    // the term uses search operators, or the inventory has no spelling table. Within a read
    // transaction of the caller's.
    std::string Correct(const std::string& termUtf8, CVariants& variants);

private:
    bool Finds(const std::string& word, CVariants& variants);
    std::optional<std::string> Nearest(const std::string& word);

    CInventory& m_inventory;
};

} // namespace tarvelo
