#pragma once

// The keyword inventory kept in PostgreSQL: the same keywords, keys, counts and ranks as the
// SQLite file (Inventory.h), with the word index as arrays.
//
//   tarvelo_inventory(format, identity, languages, signature): one row. format = kPgFormat;
//       identity a random text made with the schema (as the SQLite file's own); languages and
//       signature as inventory_words holds them.
//   keyword(id, keyword, count, words, beginnings): ids follow the rank as in the SQLite file
//       (a smaller id: a higher count, ties by keyword in byte order), spread out with gaps.
//       words: the keyword's index tokens, exactly the tokens SQLite's word index holds for it
//       (PgIndexWords of CVariants::IndexText); beginnings: the first 2 to 5 characters of each
//       token, for beginnings ("ka*"). GIN indexes on both; keyword is ordered by bytes
//       (COLLATE "C"), as SQLite orders it.
//   import_log: as the SQLite file's.
//   spelling_word(word, script, keywords, phonetic): the words the spelling table holds
//       (Spelling.h): WordsAsTyped of every keyword, its WordScript, how many keywords hold it,
//       and the phonetic key spellfix1 keeps for it (SpellingKey), by which a correction finds
//       the same candidates as SQLite's (a row without one is no candidate).
//   related_word, related_form, related_basis, related_member, related_link: as the SQLite
//       file's (Related.h).
//
// The database must use the UTF8 encoding.

#include <string>
#include <vector>

namespace tarvelo {

class CPgConnection;

constexpr int kPgFormat = 1;

// Creates the tables and indexes when the database has none (several clients may try at once:
// one does it), and checks the encoding and the format. Throws CInventoryError.
void EnsurePgSchema(CPgConnection& connection);
// True when the database holds an inventory's tables.
bool HasPgSchema(CPgConnection& connection);

// The tokens SQLite's word index makes of an index text (its "ascii" tokenizer with the token
// characters "+#&_"): split at every other ASCII byte that is no letter or digit, ASCII letters
// lowered; bytes from 0x80 on belong to tokens.
std::vector<std::string> PgIndexWords(const std::string& indexText);
// The first 2, 3, 4 and 5 characters of each token (as many as it has), each once.
std::vector<std::string> PgBeginnings(const std::vector<std::string>& tokens);
// A text[] value as PostgreSQL reads it: {"a","b"}, with " and \ escaped.
std::string PgArray(const std::vector<std::string>& items);

} // namespace tarvelo
