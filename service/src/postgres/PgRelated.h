#pragma once

// Related words (Related.h) of an inventory kept in PostgreSQL: computed by the same code and
// the same rule as in the SQLite file, from the keywords in rank order, into related_word,
// related_form and related_basis.

#include <cstdint>

namespace tarvelo {

class CPgConnection;
class CProgress;
class CVariants;

// Within an import's merge, after its keywords are stored: computes them anew when the rule asks
// for it (true then; rebuilt: the import was one the SQLite file rebuilds its index for), or
// notes the rows staged.
bool UpdatePgRelated(CPgConnection& connection, CVariants& variants, bool rebuilt,
                     std::int64_t staged, CProgress& progress);

} // namespace tarvelo
