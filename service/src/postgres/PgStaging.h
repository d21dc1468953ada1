#pragma once

// An import's rows staged in PostgreSQL, in the temporary table `staged` of the importing
// session, one row per keyword with everything the merge stores of it:
//
//   staged(keyword, count, words, beginnings, spelling, scripts, known): the highest count
//       among the import's files; the index words and beginnings by the languages chosen
//       (PgSchema.h); the words the spelling table keeps (KeptWords) and their WordScript;
//       known, set by the merge, for a keyword the inventory had.
//
// The words are computed here, in the client, by the same code as SQLite's word index.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

class CPgConnection;
class CProgress;
class CVariants;

// The temporary table, empty (made when the session has none).
void CreateStaged(CPgConnection& connection);

// keywords with their counts (one each) into staged, which is emptied first.
void FillStaged(CPgConnection& connection, const std::vector<const std::string*>& keywords,
                const std::vector<std::int64_t>& counts, CVariants& variants, CProgress& progress);

// Within the merge: the words and beginnings of every keyword of the inventory made anew by
// variants (its languages changed).
void ReindexWords(CPgConnection& connection, CVariants& variants, CProgress& progress);

} // namespace tarvelo
