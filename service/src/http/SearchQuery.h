#pragma once

// The query strings of the search page's links: what the form holds (the term, the counts as
// typed, questions) and a view of the matches (sort, direction, page), so that every link the
// page makes keeps the search the user is working on.

#include "service/src/http/SearchPage.h"

#include <string>

namespace tarvelo {

struct SSearchView {
    ESearchSort sort = ESearchSort::Rank;
    bool descending = false;
    std::size_t page = 1;
};

// "rank", "keyword", "count": the sort= value of a column.
const char* SortName(ESearchSort sort);

// The request's own view.
SSearchView ViewOf(const SSearchRequest& request);

// "q=coffee&amp;min=10%2C000&amp;sort=count": ready for an href attribute, parameters at their
// defaults (no count, rank order, ascending, page 1) left out.
std::string SearchLinkQuery(const SSearchRequest& request, const std::string& termUtf8,
                            const SSearchView& view);

} // namespace tarvelo
