#include "service/src/http/SearchRows.h"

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
    }
    return a.rank < b.rank ? -1 : a.rank > b.rank;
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
                                           found.rows.push_back({found.rows.size() + 1, match});
                                       });
    return found;
}

void SortSearchRows(std::vector<SRankedMatch>& rows, ESearchSort sort, bool descending) {
    std::sort(rows.begin(), rows.end(), [&](const SRankedMatch& a, const SRankedMatch& b) {
        const int order = CompareIn(sort, a, b);
        if (order != 0)
            return descending ? order > 0 : order < 0;
        return a.rank < b.rank;
    });
}

SPageSpan PageSpanOf(std::size_t rows, std::size_t page) {
    SPageSpan span;
    span.pages = std::max<std::size_t>(1, (rows + kSearchPageRows - 1) / kSearchPageRows);
    span.pastEnd = page > span.pages;
    span.page = std::min(std::max<std::size_t>(page, 1), span.pages);
    span.first = (span.page - 1) * kSearchPageRows;
    span.end = std::min(rows, span.first + kSearchPageRows);
    return span;
}

} // namespace tarvelo
