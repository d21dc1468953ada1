#pragma once

// The further columns of the search page and its CSV (KeywordColumns.h): their names in the
// query string and on the page, their values, their range filters and their cells.

#include "service/src/http/SearchRows.h"
#include "service/src/inventory/KeywordColumns.h"

#include <optional>
#include <string>

namespace tarvelo {

struct SMetricColumn {
    EMetric metric;
    const char* name;    // "cpc": sort=cpc, cpc_min=, cpc_max=
    const char* heading; // "CPC"
    const char* spoken;  // "CPC", "keyword difficulty": for the form's messages
    const char* range;   // "a CPC", "clicks": for the count of matches within a range
};

const SMetricColumn& MetricColumn(EMetric metric);
const SMetricColumn* MetricNamed(const std::string& name);

// The metric a sort goes by, or nullptr for rank, keyword and count.
std::optional<EMetric> MetricOf(ESearchSort sort);
ESearchSort SortOf(EMetric metric);

std::optional<double> MetricValue(const SKeywordMetrics& metrics, EMetric metric);
bool MetricPresent(const SColumnsPresent& present, EMetric metric);

// Any further column's range given.
bool RangesGiven(const SSearchRequest& request);
// The ranges as typed read as numbers; the first that cannot be read goes to countProblem.
void ReadRanges(SSearchRequest& request);
// A keyword within every range given: a row without the value is outside a range on it.
bool WithinRanges(const SKeywordMetrics& metrics, const SSearchRequest& request);

// A cell's text for people: "1.20 USD", "High (73)", "12.5%", "" when unset.
std::string MetricText(const SKeywordColumns& columns, EMetric metric);
// A number as the CSV writes it: up to six significant digits, a point for decimals.
std::string NumberText(double value);

} // namespace tarvelo
