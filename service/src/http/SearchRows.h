#pragma once

// The matches a search page works on: every match within the request's counts (up to
// kMaxCsvRows), each with its rank, sorted on the server in the order asked for, and the part of
// them one page shows.

#include "service/src/http/SearchPage.h"
#include "service/src/inventory/KeywordColumns.h"

#include <vector>

namespace tarvelo {

struct SRankedMatch {
    std::size_t rank = 0; // 1 for the highest count: the inventory's order, whatever the sort
    SMatch match;
    SKeywordColumns columns; // read when the page shows, sorts or filters them
};

struct SSearchRows {
    std::vector<SRankedMatch> rows; // in rank order until sorted
    SMatchWalk walk;
    bool columnsRead = false;  // every row's columns are read
    bool filtered = false;     // the further columns' ranges left out the rows outside them
    std::size_t walked = 0;    // the rows of the walk, before those ranges
};

// What a walk cut short by kMaxWalkTurnedDown means for its count: more keywords may match.
std::string CutShortNote();

// The walk's matches; with a sort by a further column or a range of one, each row's columns
// are read, the rows outside the ranges left out and the others ranked anew (walk.rows counts
// them).
SSearchRows WalkSearchRows(CInventory& inventory, const std::string& termUtf8,
                           const SSearchRequest& request);

// Reads the columns of rows [first, end) that are not read yet.
void ReadColumns(CKeywordColumns& reader, SSearchRows& found, std::size_t first,
                 std::size_t end);

// Counts as numbers; keywords in the byte order of their UTF-8, which is code point order (the
// inventory stores keywords in lower case, so this is the order of their case-folded forms);
// further columns as numbers, rows without a value after all others in either direction;
// rows equal in the column stay in rank order, whichever the direction.
void SortSearchRows(std::vector<SRankedMatch>& rows, ESearchSort sort, bool descending);

// The rows [first, end) of page `page` (from 1) of `rows`, kSearchPageRows a page. A page past
// the end is the last page (pastEnd says so); no rows make one empty page.
struct SPageSpan {
    std::size_t page = 1, pages = 1, first = 0, end = 0;
    bool pastEnd = false;
};
SPageSpan PageSpanOf(std::size_t rows, std::size_t page);

} // namespace tarvelo
