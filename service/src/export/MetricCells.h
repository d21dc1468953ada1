#pragma once

// The further columns of an export's rows (Metrics.h): which columns a header row carries
// besides the keyword and the count, and each row's cells in them read as values. A cell that
// cannot be read leaves its value unset and is counted in the file's report; it never refuses
// the row.

#include "service/src/export/Header.h"
#include "service/src/export/Metrics.h"
#include "service/src/export/Reader.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

// A currency sign or code at either end of an amount ("$1.20", "1,20 €", "120 ₽", "USD 3"):
// the amount without it, and the currency's ISO 4217 code, or "" when it has none.
std::string TakeCurrency(const std::string& cell, std::string& currency);

// A CPC, competition, difficulty, rate or position cell: a number by the count cells' rules
// with a decimal point or comma, "12.5%" read as 12.5; unset for no data ("--") and for what is
// no number, which sets unreadable.
std::optional<double> ReadAmount(const std::string& cell, bool& unreadable);

class CMetricColumns {
public:
    // The further columns of the header found; the keyword and count columns are not among
    // them, though a count of impressions or clicks also fills its value.
    explicit CMetricColumns(const SHeader& header);

    // The file carries further columns: its rows get metrics.
    bool Any() const { return !m_columns.empty(); }
    // Their names as the header writes them, in the file's order.
    std::vector<std::string> Names() const;
    // Semrush's Trend column, which is not read, or "": its twelve values are each month's
    // share of the busiest month's searches, and name no month, so they are no searches of a
    // known month.
    const std::string& Trend() const { return m_trend; }

    // The row's values; rows with none share one empty set. Counts unreadable cells, and the
    // first currency seen, in the report.
    std::shared_ptr<const SKeywordMetrics> Read(const SRecord& record, SFileReport& report);

private:
    struct SColumn {
        std::size_t at;
        EColumn kind;
        std::string month, currency, written;
    };
    std::vector<SColumn> m_columns; // further columns, and a count column of Search Console's
    std::size_t m_further = 0;      // how many of m_columns are further columns
    std::shared_ptr<const SKeywordMetrics> m_empty;
    std::string m_trend;
};

} // namespace tarvelo
