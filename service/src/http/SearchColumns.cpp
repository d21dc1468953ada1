/*
 * Describes the metric columns and reads, filters and formats their values. EMetric's number is
 * the common index: it selects the row of the table, the range in the request and the presence
 * flag, and with an offset it gives the sort. ReadRanges() must run before WithinRanges(), which
 * compares the parsed bounds and not the typed text. Filter and cells both take their numbers from
 * MetricValue().
 */
#include "service/src/http/SearchColumns.h"

#include "service/src/export/MetricCells.h"
#include "service/src/text/Text.h"

#include <cstdio>
#include <iterator>

namespace tarvelo {
namespace {

// MetricColumn() indexes this table, so its rows must stand in EMetric's order. The assertion
// below checks only their number: two swapped rows would compile and mislabel both columns.
const SMetricColumn kMetricColumns[] = {
    {EMetric::Cpc, "cpc", "CPC", "CPC", "a CPC"},
    {EMetric::Competition, "competition", "Competition", "competition", "a competition"},
    {EMetric::Difficulty, "kd", "KD", "keyword difficulty", "a keyword difficulty"},
    {EMetric::Clicks, "clicks", "Clicks", "clicks", "clicks"},
    {EMetric::Impressions, "impressions", "Impressions", "impressions", "impressions"},
    {EMetric::Ctr, "ctr", "CTR", "CTR", "a CTR"},
    {EMetric::Position, "position", "Position", "position", "a position"}};
static_assert(std::size(kMetricColumns) == kMetricCount, "one row for each metric");

// The metrics sort after count, in EMetric's order.
constexpr int kFirstMetricSort = static_cast<int>(ESearchSort::Cpc);

// A bound as typed: a number by the export's rules for amounts ("1,5", "12.5%").
bool ReadBound(const std::string& text, const char* which, const SMetricColumn& column,
               std::optional<double>& bound, std::string& why) {
    // An empty field means no bound and is no error.
    if (text.empty())
        return true;
    bool unreadable = false;
    bound = ReadAmount(text, unreadable);
    if (bound)
        return true;
    why = std::string("The ") + which + " " + column.spoken + " \"" + text + "\" is no number.";
    return false;
}

} // namespace

const SMetricColumn& MetricColumn(EMetric metric) {
    return kMetricColumns[static_cast<int>(metric)];
}

// The comparison is exact: "cpc" finds its row, "CPC" gives nullptr.
const SMetricColumn* MetricNamed(const std::string& name) {
    for (const SMetricColumn& column : kMetricColumns)
        if (name == column.name)
            return &column;
    return nullptr;
}

std::optional<EMetric> MetricOf(ESearchSort sort) {
    // The sort by CPC gives 0, the first metric; sorts declared before it give a negative number
    // and so no metric.
    const int at = static_cast<int>(sort) - kFirstMetricSort;
    if (at < 0 || at >= static_cast<int>(kMetricCount))
        return std::nullopt;
    return static_cast<EMetric>(at);
}

// The inverse of MetricOf().
ESearchSort SortOf(EMetric metric) {
    return static_cast<ESearchSort>(kFirstMetricSort + static_cast<int>(metric));
}

// An unset value stays nullopt and is never turned into 0, so that filters and cells can tell the
// two apart. Clicks and impressions become doubles to share one type with the rest.
std::optional<double> MetricValue(const SKeywordMetrics& m, EMetric metric) {
    switch (metric) {
    case EMetric::Cpc:
        return m.cpc;
    case EMetric::Competition:
        return m.competitionIndex;
    case EMetric::Difficulty:
        return m.difficulty;
    case EMetric::Clicks:
        return m.clicks ? std::optional<double>(static_cast<double>(*m.clicks)) : std::nullopt;
    case EMetric::Impressions:
        return m.impressions ? std::optional<double>(static_cast<double>(*m.impressions))
                             : std::nullopt;
    case EMetric::Ctr:
        return m.ctr;
    case EMetric::Position:
        return m.position;
    }
    return std::nullopt;
}

bool MetricPresent(const SColumnsPresent& present, EMetric metric) {
    // Also in EMetric's order, which nothing checks here: a new metric needs its flag at the
    // matching place.
    const bool SColumnsPresent::*const kPresent[] = {
        &SColumnsPresent::cpc,    &SColumnsPresent::competition, &SColumnsPresent::difficulty,
        &SColumnsPresent::clicks, &SColumnsPresent::impressions, &SColumnsPresent::ctr,
        &SColumnsPresent::position};
    return present.*kPresent[static_cast<int>(metric)];
}

bool RangesGiven(const SSearchRequest& request) {
    for (const SMetricRange& range : request.ranges)
        if (range.Given())
            return true;
    return false;
}

void ReadRanges(SSearchRequest& request) {
    for (const SMetricColumn& column : kMetricColumns) {
        SMetricRange& range = request.ranges[static_cast<int>(column.metric)];
        std::string& why = request.countProblem;
        // The first problem ends the reading, so the bounds after it stay unparsed; callers must
        // look at countProblem before they filter.
        if (!ReadBound(range.minText, "minimum", column, range.min, why) ||
            !ReadBound(range.maxText, "maximum", column, range.max, why))
            return;
        // Equal bounds are allowed and keep exactly that value.
        if (range.min && range.max && *range.min > *range.max) {
            why = std::string("The minimum ") + column.spoken + " " + NumberText(*range.min) +
                  " is above the maximum " + NumberText(*range.max) +
                  ": no keyword can have both.";
            return;
        }
    }
}

bool WithinRanges(const SKeywordMetrics& metrics, const SSearchRequest& request) {
    for (std::size_t at = 0; at < kMetricCount; ++at) {
        const SMetricRange& range = request.ranges[at];
        if (!range.Given())
            continue;
        const std::optional<double> value = MetricValue(metrics, static_cast<EMetric>(at));
        // Both bounds are inclusive: 1 to 2 keeps 1 and 2. A missing value fails even a minimum of
        // 0.
        if (!value || (range.min && *value < *range.min) || (range.max && *value > *range.max))
            return false;
    }
    return true;
}

// 12.50 becomes "12.5", and 1234567 becomes "1.23457e+06", as six digits cannot hold it.
std::string NumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

std::string MetricText(const SKeywordColumns& columns, EMetric metric) {
    const SKeywordMetrics& m = columns.metrics;
    const std::optional<double> value = MetricValue(m, metric);
    switch (metric) {
    case EMetric::Cpc: {
        if (!value)
            return "";
        char buffer[32];
        // Two decimals as for a price: 1.2 in USD reads "1.20 USD", without a currency just
        // "1.20".
        std::snprintf(buffer, sizeof buffer, "%.2f", *value);
        return m.currency.empty() ? buffer : std::string(buffer) + " " + m.currency;
    }
    case EMetric::Competition:
        // The competition text may be the index itself as a fraction: "0.73" with index 73 equals
        // 73 / 100 and is shown once, while "High" with 73 becomes "High (73)".
        if (!m.competition.empty() && value && m.competition != NumberText(*value / 100))
            return m.competition + " (" + NumberText(*value) + ")";
        return !m.competition.empty() ? m.competition : value ? NumberText(*value) : "";
    case EMetric::Ctr:
        // The value is already a percentage, so 12.5 becomes "12.5%" without scaling.
        return value ? NumberText(*value) + "%" : "";
    case EMetric::Clicks:
    case EMetric::Impressions:
        // These were whole numbers before MetricValue() widened them, so the cast cuts off no
        // fraction.
        return value ? GroupDigits(static_cast<std::int64_t>(*value)) : "";
    default:
        return value ? NumberText(*value) : "";
    }
}

} // namespace tarvelo
