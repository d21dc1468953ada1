#pragma once

// The staged rows (PgStaging.h) into the keyword table in rank order, set-based: a keyword whose
// count changes leaves its place, then every new or changed keyword gets an id between its rank
// neighbours, as in the SQLite file (RankedIds.h: the same floor, ceiling and widest gap). Rows
// that share a gap share it evenly. When a gap has no room left for its rows, the ids of the
// whole table are spread out again by rank, in the same transaction.

#include <cstdint>

namespace tarvelo {

class CPgConnection;

struct SPlaced {
    std::int64_t added = 0;   // keywords the inventory did not have
    std::int64_t updated = 0; // keywords it had (their count replaced)
    bool respread = false;    // the table's ids were spread out again
};

// Within the merge's transaction and lock, into an inventory of keywordsBefore keywords. The
// spelling table gains the words of the new keywords.
SPlaced PlaceStaged(CPgConnection& connection, std::int64_t keywordsBefore);

// Spreads every id out again in rank order, kSpreadGap apart.
void RespreadIds(CPgConnection& connection);

} // namespace tarvelo
