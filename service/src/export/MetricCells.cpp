/*
 * Turns the cells of an export row besides its keyword and count into an SKeywordMetrics. The
 * constructor picks the columns from the header once; Read then walks that list for a row, taking
 * prices through TakeCurrency and ReadAmount and whole counts through ReadWhole. What depends on
 * several columns (a price from low and high bids, its currency, the months' text) is gathered in
 * locals and settled after the loop, since those columns may come in any order. A cell without a
 * value is either no data, which passes silently, or unreadable, which adds to a note in the
 * caller's report.
 */
#include "service/src/export/MetricCells.h"

#include "service/src/export/Cells.h"
#include "service/src/export/Counts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace tarvelo {
namespace {

struct SSign {
    const char* sign;
    const char* code;
};

// Longer signs before the signs they end with ("R$" before "$").
const SSign kSigns[] = {{"US$", "USD"}, {"R$", "BRL"},  {"A$", "AUD"},          {"C$", "CAD"},
                        {"$", "USD"},   {"€", "EUR"},   {"£", "GBP"},           {"₽", "RUB"},
                        {"руб.", "RUB"}, {"руб", "RUB"}, {"р.", "RUB"},          {"₺", "TRY"},
                        {"zł", "PLN"},  {"₹", "INR"},   {"￥", "JPY"},          {"¥", "JPY"},
                        {"元", "CNY"},  {"₩", "KRW"},   {"\xE2\x82\xB4", "UAH"}, {"kr", "SEK"}};

// Tests the form alone, against no list of currencies: "USD" passes, as would any other three
// ASCII capitals, while "usd" and "US$" do not.
bool IsCode(const std::string& text) {
    return text.size() == 3 && std::all_of(text.begin(), text.end(), [](char ch) {
               return ch >= 'A' && ch <= 'Z';
           });
}

// The label of an unreadable cell in the report, by the value it was for.
const char* ValueName(EColumn kind) {
    // The default is meant for month columns. Currency and Intent would land there too, but Read
    // does not mark their cells unreadable, so no label is asked for them.
    switch (kind) {
    case EColumn::Cpc:
    case EColumn::CpcLow:
    case EColumn::CpcHigh:
        return "CPC";
    case EColumn::Competition:
    case EColumn::CompetitionIndex:
        return "competition";
    case EColumn::Difficulty:
        return "keyword difficulty";
    case EColumn::Impressions:
        return "impressions";
    case EColumn::Clicks:
        return "clicks";
    case EColumn::Ctr:
        return "CTR";
    case EColumn::Position:
        return "position";
    default:
        return "monthly searches";
    }
}

// A kind added here needs a case in Read's switch as well: without one it would fall to the
// default there and be stored as searches under an empty month.
bool IsFurther(EColumn kind) {
    switch (kind) {
    case EColumn::Impressions:
    case EColumn::Clicks:
    case EColumn::Ctr:
    case EColumn::Position:
    case EColumn::Cpc:
    case EColumn::CpcLow:
    case EColumn::CpcHigh:
    case EColumn::Currency:
    case EColumn::Competition:
    case EColumn::CompetitionIndex:
    case EColumn::Difficulty:
    case EColumn::Intent:
        return true;
    default:
        return false;
    }
}

bool IsNoData(const std::string& cell) {
    return ParseCount(cell).kind == ECountKind::NoData;
}

// A whole count (impressions, clicks, a month's searches) by the count cells' rules.
std::optional<std::int64_t> ReadWhole(const std::string& cell, bool& unreadable) {
    const SCount count = ParseCount(cell);
    if (count.kind == ECountKind::Number)
        return count.value;
    // A range lands here too: it is no single number, so the value stays unset and the cell counts
    // as unreadable. The flag is written on this path alone, so the caller must start it at false.
    unreadable = count.kind != ECountKind::NoData;
    return std::nullopt;
}

// Keys have the form "2026-01" with two-digit months, so the map's string order is also the order
// in time.
std::string MonthlyText(const std::map<std::string, std::int64_t>& months) {
    std::string text;
    for (const auto& [month, searches] : months)
        text += (text.empty() ? "" : " ") + month + "=" + std::to_string(searches);
    return text;
}

} // namespace

std::string TakeCurrency(const std::string& cell, std::string& currency) {
    std::string text = TrimCell(cell);
    currency.clear();
    for (const SSign& sign : kSigns) {
        const std::size_t n = std::char_traits<char>::length(sign.sign);
        // The strict size test leaves a cell that is nothing but a sign as it stands. For "$1.20"
        // n is 1 and "1.20" remains; "120 ₽" fails here and matches at the end below, where the
        // trim removes the space before the sign. Lengths are in bytes, not characters.
        if (text.size() > n && text.compare(0, n, sign.sign) == 0) {
            currency = sign.code;
            return TrimCell(text.substr(n));
        }
        if (text.size() > n && text.compare(text.size() - n, n, sign.sign) == 0) {
            currency = sign.code;
            return TrimCell(text.substr(0, text.size() - n));
        }
    }
    // "USD 1.20", "1,20 EUR".
    const std::size_t space = text.find(' '), last = text.rfind(' ');
    // A code must be set off by a space: "USD 1.20" has its first space at index 3. In "1,20 EUR",
    // 8 bytes long, the last space is at 4, and 4 + 4 = 8 leaves exactly three letters after it.
    if (space == 3 && IsCode(text.substr(0, 3))) {
        currency = text.substr(0, 3);
        return TrimCell(text.substr(3));
    }
    if (last != std::string::npos && last + 4 == text.size() && IsCode(text.substr(last + 1))) {
        currency = text.substr(last + 1);
        return TrimCell(text.substr(0, last));
    }
    return text;
}

std::optional<double> ReadAmount(const std::string& cell, bool& unreadable) {
    std::string text = TrimCell(cell);
    if (!text.empty() && text.back() == '%')
        text = TrimCell(text.substr(0, text.size() - 1));
    const SCount count = ParseCount(text, true);
    // An abbreviated number such as "1.5K" is not taken as an amount; like a range, it ends up
    // flagged unreadable below.
    if (count.kind == ECountKind::Number && !count.abbreviated)
        return count.exact;
    unreadable = count.kind != ECountKind::NoData;
    return std::nullopt;
}

CMetricColumns::CMetricColumns(const SHeader& header) {
    std::vector<SColumn> counts;
    for (std::size_t c = 0; c < header.kinds.size(); ++c) {
        const EColumn kind = header.kinds[c].kind;
        // One index serves kinds, months, currencies and written, so the header must keep these
        // lists equally long.
        const bool month = !header.months[c].empty();
        if (kind == EColumn::Trend && m_trend.empty())
            m_trend = header.written[c];
        if (c == header.keywordColumn || (!month && !IsFurther(kind)))
            continue;
        SColumn column{c, kind, header.months[c], header.currencies[c], header.written[c]};
        if (c == header.countColumn)
            counts.push_back(column);
        else
            m_columns.push_back(column);
    }
    // A count column that is also a metric goes last and outside m_further. With Impressions as
    // the count beside Clicks, CTR and Position, m_further is 3 and m_columns holds 4, so Names
    // leaves Impressions out while Read still fills it. If the count is the sole metric, nothing
    // is added and Any stays false.
    m_further = m_columns.size();
    if (m_further > 0)
        m_columns.insert(m_columns.end(), counts.begin(), counts.end());
    m_empty = std::make_shared<const SKeywordMetrics>();
}

std::vector<std::string> CMetricColumns::Names() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < m_further; ++i)
        names.push_back(m_columns[i].written);
    return names;
}

std::shared_ptr<const SKeywordMetrics> CMetricColumns::Read(const SRecord& record,
                                                            SFileReport& report) {
    SKeywordMetrics metrics;
    std::optional<double> low, high;
    std::string cpcCurrency, columnCurrency;
    std::map<std::string, std::int64_t> months;
    for (const SColumn& column : m_columns) {
        if (column.at >= record.fields.size())
            continue;
        const std::string cell = TrimCell(record.fields[column.at]);
        bool unreadable = false;
        switch (column.kind) {
        case EColumn::Cpc:
        case EColumn::CpcLow:
        case EColumn::CpcHigh: {
            std::string sign;
            const std::optional<double> amount = ReadAmount(TakeCurrency(cell, sign), unreadable);
            if (!amount)
                break;
            // The first price cell with an amount and a known currency decides for the row; a
            // currency in the column's header goes before a sign in the cell.
            if (cpcCurrency.empty())
                cpcCurrency = !column.currency.empty() ? column.currency : sign;
            (column.kind == EColumn::CpcHigh ? high : column.kind == EColumn::CpcLow ? low
                                                                                     : metrics.cpc) =
                amount;
            break;
        }
        case EColumn::Currency:
            if (IsCode(cell))
                columnCurrency = cell;
            break;
        case EColumn::Competition:
            if (!IsNoData(cell)) {
                metrics.competition = cell;
                // A flag of its own, thrown away, so that a word such as "Low" is kept as text
                // without being reported as unreadable. A number also gives the index: 0.42
                // becomes 42, 1 becomes 100, and 42 stays 42.
                bool text = false;
                // Semrush's 0 to 1 as an index; Keyword Planner's level is a word.
                if (const std::optional<double> value = ReadAmount(cell, text);
                    value && *value <= 100 && !metrics.competitionIndex)
                    metrics.competitionIndex = *value <= 1 ? *value * 100 : *value;
            }
            break;
        case EColumn::CompetitionIndex:
            metrics.competitionIndex = ReadAmount(cell, unreadable);
            break;
        case EColumn::Difficulty:
            metrics.difficulty = ReadAmount(cell, unreadable);
            break;
        case EColumn::Intent:
            if (!IsNoData(cell))
                metrics.intent = cell;
            break;
        case EColumn::Impressions:
            metrics.impressions = ReadWhole(cell, unreadable);
            break;
        case EColumn::Clicks:
            metrics.clicks = ReadWhole(cell, unreadable);
            break;
        case EColumn::Ctr:
            metrics.ctr = ReadAmount(cell, unreadable);
            break;
        case EColumn::Position:
            metrics.position = ReadAmount(cell, unreadable);
            break;
        default:
            if (const std::optional<std::int64_t> searches = ReadWhole(cell, unreadable))
                months[column.month] = *searches;
            break;
        }
        if (unreadable)
            report.assumed[std::string(ValueName(column.kind)) +
                           " cells that are no number left empty"]++;
    }
    // Both bids give their mean, even over a plain CPC column: 0.50 and 1.50 make 1.00. One bid
    // alone is used when no CPC was read.
    if (low && high)
        metrics.cpc = (*low + *high) / 2;
    else if (!metrics.cpc)
        metrics.cpc = low ? low : high;
    // Without a price the currency stays unset, so a currency column by itself does not make a
    // row's metrics non-empty.
    if (metrics.cpc)
        metrics.currency = !cpcCurrency.empty() ? cpcCurrency : columnCurrency;
    metrics.monthly = MonthlyText(months);
    if (report.currency.empty())
        report.currency = metrics.currency;
    if (metrics.Empty())
        return m_empty;
    return std::make_shared<const SKeywordMetrics>(std::move(metrics));
}

} // namespace tarvelo
