/*
 * Collects the matches of a term, filters them by the further columns' ranges, sorts them and
 * works out which rows a page shows. WalkSearchRows numbers the rows as the inventory delivers
 * them, and that rank later settles ties in SortSearchRows. Further columns are costly to look up
 * per keyword, so they are read for all rows only when a range or the sort needs them, and
 * otherwise by ReadColumns for one page.
 */
#include "service/src/http/SearchRows.h"

#include "service/src/http/SearchColumns.h"
#include "service/src/text/Text.h"

#include <algorithm>

namespace tarvelo {
namespace {

// Below zero, zero or above zero as a comes before, with or after b in the column, ascending.
int CompareIn(ESearchSort sort, const SRankedMatch& a, const SRankedMatch& b) {
    switch (sort) {
    case ESearchSort::Keyword:
        return a.match.keyword.compare(b.match.keyword);
    case ESearchSort::Count:
        return a.match.count < b.match.count ? -1 : a.match.count > b.match.count;
    case ESearchSort::Rank:
        break;
    default: {
        const EMetric metric = *MetricOf(sort);
        const std::optional<double> x = MetricValue(a.columns.metrics, metric),
                                    y = MetricValue(b.columns.metrics, metric);
        if (!x || !y)
            return 0; // MissingOrder puts the rows without one last
        return *x < *y ? -1 : *x > *y;
    }
    }
    return a.rank < b.rank ? -1 : a.rank > b.rank;
}

// A row without the value of the further column sorted by: after every row with one.
int MissingOrder(ESearchSort sort, const SRankedMatch& a, const SRankedMatch& b) {
    // Kept apart from CompareIn because its answer must not be reversed by a descending sort.
    const std::optional<EMetric> metric = MetricOf(sort);
    if (!metric)
        return 0;
    const bool x = MetricValue(a.columns.metrics, *metric).has_value(),
               y = MetricValue(b.columns.metrics, *metric).has_value();
    return x == y ? 0 : x ? -1 : 1;
}

} // namespace

std::string CutShortNote() {
    return "The search stopped after " + GroupDigits(kMaxWalkTurnedDown) +
           " keywords that have the words of a phrase but not the phrase, so keywords ranked "
           "below them may match too.";
}

SSearchRows WalkSearchRows(CInventory& inventory, const std::string& termUtf8,
                           const SSearchRequest& request) {
    SSearchRows found;
    found.walk = inventory.WalkMatches(termUtf8,
                                       {request.minCount, request.maxCount, request.questions},
                                       kMaxCsvRows,
                                       [&](const SMatch& match) {
                                           // The size before the push plus one is the rank, so the
                                           // first match gets 1.
                                           found.rows.push_back({found.rows.size() + 1, match, {}});
                                       });
    found.walked = found.rows.size();
    if (!RangesGiven(request) && !MetricOf(request.sort))
        return found;
    CKeywordColumns reader(inventory.Handle());
    ReadColumns(reader, found, 0, found.rows.size());
    if (!RangesGiven(request))
        return found;
    // Kept rows are moved forward in place and ranked anew: if the second of three fails, the
    // third moves to index 1 with rank 2. The test before the move avoids moving a row onto
    // itself.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found.rows.size(); ++i)
        if (WithinRanges(found.rows[i].columns.metrics, request)) {
            if (kept != i)
                found.rows[kept] = std::move(found.rows[i]);
            found.rows[kept].rank = kept + 1;
            ++kept;
        }
    found.rows.resize(kept);
    found.walk.rows = kept;
    found.filtered = true;
    return found;
}

void ReadColumns(CKeywordColumns& reader, SSearchRows& found, std::size_t first,
                 std::size_t end) {
    if (found.columnsRead || !reader.HasTables())
        return;
    for (std::size_t i = first; i < end; ++i)
        found.rows[i].columns = reader.Read(found.rows[i].match.keyword);
    // Only a read of the whole list sets the flag; after a single page the other rows are still
    // without columns.
    found.columnsRead = first == 0 && end == found.rows.size();
}

void SortSearchRows(std::vector<SRankedMatch>& rows, ESearchSort sort, bool descending) {
    std::sort(rows.begin(), rows.end(), [&](const SRankedMatch& a, const SRankedMatch& b) {
        // Missing values are settled before the direction applies, so they stay last both ways.
        // Ties go by ascending rank, which makes the order repeatable although std::sort is not
        // stable.
        if (const int missing = MissingOrder(sort, a, b))
            return missing < 0;
        const int order = CompareIn(sort, a, b);
        if (order != 0)
            return descending ? order > 0 : order < 0;
        return a.rank < b.rank;
    });
}

SPageSpan PageSpanOf(std::size_t rows, std::size_t page) {
    SPageSpan span;
    // Rounds up: 450 rows give 3 pages, and no rows still give 1. Asking for page 9 of those 450
    // sets pastEnd and shows page 3, rows 400 up to but not including 450.
    span.pages = std::max<std::size_t>(1, (rows + kSearchPageRows - 1) / kSearchPageRows);
    span.pastEnd = page > span.pages;
    span.page = std::min(std::max<std::size_t>(page, 1), span.pages);
    span.first = (span.page - 1) * kSearchPageRows;
    span.end = std::min(rows, span.first + kSearchPageRows);
    return span;
}

} // namespace tarvelo
