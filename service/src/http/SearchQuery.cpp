/*
 * Turns the query string of a search into an SSearchRequest, and a request back into the query
 * strings of the page's links. Reading splits the string into pairs, decodes each value into its
 * field, and only then interprets the counts and ranges, because their parameters may come in any
 * order. Writing uses the text as typed instead of the parsed numbers, so a followed link reads
 * back as the same search. The sort names serve both directions.
 */
#include "service/src/http/SearchQuery.h"

#include "service/src/http/CountText.h"
#include "service/src/http/SearchColumns.h"
#include "service/src/http/Service.h"
#include "service/src/text/Text.h"

#include <iterator>
#include <utility>

namespace tarvelo {
namespace {

// The sorts before the further columns', which go by their columns' names.
const char* const kSortNames[] = {"rank", "keyword", "count"};

// A form's text field with ASCII spaces trimmed.
std::string Trimmed(const std::string& text) {
    // For " 10 " the first non-space is at 1 and the last at 2, so two characters are kept. Text
    // of nothing but spaces becomes empty, which the readers of the counts take as not given.
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? ""
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// page=N: a number from 1, else the first page.
std::size_t PageNumber(const std::string& text) {
    // Nine digits at most keep the value below a billion, so std::stoul can neither throw nor
    // overflow. Signs, spaces and empty text fall back to page 1 too.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 1;
    const std::size_t page = std::stoul(text);
    return page == 0 ? 1 : page;
}

// The counts of min= and max= as typed: the first problem found goes to countProblem.
void ReadCounts(SSearchRequest& request) {
    // A reference to the request's own field, so a reason written by ReadCountText lands there
    // directly. A count left empty keeps its default, and equal limits are allowed.
    std::string& why = request.countProblem;
    if (!request.minText.empty() &&
        !ReadCountText(request.minText, "minimum", request.minCount, why))
        return;
    if (!request.maxText.empty() &&
        !ReadCountText(request.maxText, "maximum", request.maxCount, why))
        return;
    if (request.minCount > request.maxCount)
        why = "The minimum count " + GroupDigits(request.minCount) +
              " is above the maximum count " + GroupDigits(request.maxCount) +
              ": no keyword can have both.";
}

// The switches of the query, each on with name=1.
bool* SwitchNamed(const std::string& name, SSearchRequest& request) {
    const std::pair<const char*, bool*> switches[] = {{"verbatim", &request.verbatim},
                                                      {"questions", &request.questions},
                                                      {"groups", &request.groups},
                                                      {"related", &request.related}};
    for (const auto& [switchName, flag] : switches)
        if (name == switchName)
            return flag;
    return nullptr;
}

// cpc_min=, cpc_max=, kd_min=, ...: the range of a further column.
SMetricRange* RangeNamed(const std::string& name, SSearchRequest& request) {
    // The last underscore splits the name: "cpc_min" gives the column name "cpc" and the ending
    // "_min". ReadPair relies on a non-null result meaning that the name ends in _min or _max, as
    // it then looks at the last four characters.
    const std::size_t under = name.rfind('_');
    if (under == std::string::npos || (name.substr(under) != "_min" && name.substr(under) != "_max"))
        return nullptr;
    const SMetricColumn* column = MetricNamed(name.substr(0, under));
    return column ? &request.ranges[static_cast<int>(column->metric)] : nullptr;
}

// One name=value pair of the query: false with why on a malformed %-escape in the term or a
// count (one in the view's parameters leaves the view at its default).
bool ReadPair(const std::string& name, const std::string& value, SSearchRequest& request,
              std::string& term, std::string& why) {
    std::string text;
    if (!FormDecode(value, text)) {
        if (name == "q")
            why = "The search words hold a malformed %-escape.";
        else if (name == "min" || name == "max")
            why = std::string("The ") + (name == "min" ? "minimum" : "maximum") +
                  " count holds a malformed %-escape.";
        // Depends on ReadSearchQuery having cleared why beforehand: it is still empty when the
        // damaged value belongs to another parameter, and the pair is then ignored.
        return why.empty();
    }
    // A parameter given twice keeps its later value, as each pair simply overwrites the field.
    if (name == "q")
        term = text;
    else if (name == "min")
        request.minText = Trimmed(text);
    else if (name == "max")
        request.maxText = Trimmed(text);
    else if (name == "dir")
        request.descending = text == "desc";
    else if (name == "page")
        request.page = PageNumber(text);
    else if (name == "columns")
        request.allColumns = text == "all";
    else if (SMetricRange* range = RangeNamed(name, request))
        (name.compare(name.size() - 4, 4, "_min") == 0 ? range->minText : range->maxText) =
            Trimmed(text);
    else if (bool* flag = SwitchNamed(name, request))
        *flag = text == "1";
    // The position in kSortNames is cast to ESearchSort, so both must list rank, keyword and count
    // in the same order. A name found neither here nor among the columns leaves the sort as it
    // was.
    for (std::size_t i = 0; name == "sort" && i < std::size(kSortNames); ++i)
        if (text == kSortNames[i])
            request.sort = static_cast<ESearchSort>(i);
    if (name == "sort")
        if (const SMetricColumn* column = MetricNamed(text))
            request.sort = SortOf(column->metric);
    return true;
}

} // namespace

bool ReadSearchQuery(const std::string& query, SSearchRequest& request, std::string& why) {
    std::string term;
    why.clear();
    // For "q=a&min=5" the pairs start at 0 and 4, and at then becomes 10, past the end. Text
    // without an equals sign is skipped, and a value may itself contain one, as only the first
    // splits the pair.
    for (std::size_t at = 0; at <= query.size();) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(at, end - at);
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos &&
            !ReadPair(pair.substr(0, equals), pair.substr(equals + 1), request, term, why))
            return false;
        at = end + 1;
    }
    request.termBytes = term;
    // Runs after the loop because the minimum can only be compared with the maximum once both have
    // been seen. The further ranges are read only if the counts are usable, so the first problem
    // is kept.
    ReadCounts(request);
    if (request.countProblem.empty())
        ReadRanges(request);
    return true;
}

const char* SortName(ESearchSort sort) {
    if (const std::optional<EMetric> metric = MetricOf(sort))
        return MetricColumn(*metric).name;
    return kSortNames[static_cast<int>(sort)];
}

SSearchView ViewOf(const SSearchRequest& request) {
    return {request.sort, request.descending, request.page};
}

// The term is a parameter of its own so that links can carry the corrected term instead of the
// request's. A typed "10,000" is written as 10%2C000, and the separators are already escaped for
// an attribute, so the result must not be escaped again.
std::string SearchLinkQuery(const SSearchRequest& request, const std::string& termUtf8,
                            const SSearchView& view) {
    std::string query = "q=" + PercentEncode(termUtf8);
    if (!request.minText.empty())
        query += "&amp;min=" + PercentEncode(request.minText);
    if (!request.maxText.empty())
        query += "&amp;max=" + PercentEncode(request.maxText);
    if (request.questions)
        query += "&amp;questions=1";
    for (std::size_t at = 0; at < kMetricCount; ++at) {
        const SMetricRange& range = request.ranges[at];
        const std::string name = MetricColumn(static_cast<EMetric>(at)).name;
        if (!range.minText.empty())
            query += "&amp;" + name + "_min=" + PercentEncode(range.minText);
        if (!range.maxText.empty())
            query += "&amp;" + name + "_max=" + PercentEncode(range.maxText);
    }
    if (view.sort != ESearchSort::Rank)
        query += std::string("&amp;sort=") + SortName(view.sort);
    if (view.descending)
        query += "&amp;dir=desc";
    if (view.page > 1)
        query += "&amp;page=" + std::to_string(view.page);
    return query;
}

} // namespace tarvelo
