/*
 * Reads a record as a header row and draws from it the keyword column, the count column and the
 * tool that wrote the file. DescribeColumns looks each cell up by name and fills the per-column
 * vectors; MatchHeader runs it on a fresh SHeader and picks the two columns from the kinds found.
 * FormatName later searches those same kinds for a tool, so it needs a header that has been
 * described.
 */
#include "service/src/export/Header.h"

#include "service/src/export/Cells.h"

#include <algorithm>
#include <cctype>

namespace tarvelo {
namespace {

// The kinds that may hold the count: of those present, the one whose name comes first in the
// table of names is the count.
bool MayBeCount(EColumn kind) {
    return kind == EColumn::Volume || kind == EColumn::Impressions || kind == EColumn::Count ||
           kind == EColumn::Clicks;
}

bool IsKeywordKind(EColumn kind) {
    return kind == EColumn::Keyword || kind == EColumn::Query;
}

// " (usd)" at the end of a name: the currency the column's amounts are in.
bool CurrencySuffix(const std::string& name, std::string& stem, std::string& currency) {
    // Five characters for the bracketed code and at least one for the stem. Names arrive in
    // HeaderName's lower case, so "cpc (usd)" splits into "cpc" and "USD".
    const std::size_t n = name.size();
    if (n < 6 || name.compare(n - 5, 1, "(") != 0 || name[n - 1] != ')')
        return false;
    for (std::size_t i = n - 4; i < n - 1; ++i)
        if (name[i] < 'a' || name[i] > 'z')
            return false;
    stem = TrimCell(name.substr(0, n - 5));
    currency.clear();
    for (std::size_t i = n - 4; i < n - 1; ++i)
        currency += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return true;
}

bool HasTool(const SHeader& header, ETool tool) {
    return std::any_of(header.kinds.begin(), header.kinds.end(),
                       [&](const SColumnName& column) { return column.tool == tool; });
}

bool HasKind(const SHeader& header, EColumn kind) {
    return std::any_of(header.kinds.begin(), header.kinds.end(),
                       [&](const SColumnName& column) { return column.kind == kind; });
}

} // namespace

// Adds one entry per cell to each of the five vectors, so one index means the same column in all
// of them. The other fields, such as keywordColumn, are left as the caller set them.
void DescribeColumns(const SRecord& record, SHeader& header) {
    header.names.clear();
    header.kinds.clear();
    header.months.clear();
    header.currencies.clear();
    header.written.clear();
    for (const std::string& cell : record.fields) {
        const std::string name = HeaderName(cell);
        SColumnName column = ColumnNamed(name);
        std::string month, currency, stem;
        // The whole name is looked up first, so a bracketed ending that belongs to a known name is
        // not cut off as a currency.
        if (column.kind == EColumn::None && CurrencySuffix(name, stem, currency)) {
            column = ColumnNamed(stem);
            // Letters in brackets after an unknown stem are no evidence of a currency.
            if (column.kind == EColumn::None)
                currency.clear();
        }
        if (column.kind == EColumn::None)
            MonthColumn(name, month);
        header.names.push_back(name);
        header.kinds.push_back(column);
        header.months.push_back(month);
        header.currencies.push_back(currency);
        header.written.push_back(TrimCell(cell));
    }
}

// The caller's header is replaced only on success; a record that fails leaves it untouched.
bool MatchHeader(const SRecord& record, SHeader& header) {
    SHeader found;
    DescribeColumns(record, found);
    int keyword = -1, count = -1;
    for (std::size_t c = 0; c < found.kinds.size(); ++c) {
        const SColumnName& column = found.kinds[c];
        if (keyword < 0 && IsKeywordKind(column.kind))
            keyword = static_cast<int>(c);
        // A lower order wins wherever the column stands: "Clicks,Volume" takes Volume. Of two
        // columns with the same name the left one stays, as the comparison is strict.
        if (MayBeCount(column.kind) && (count < 0 || column.order < found.kinds[count].order))
            count = static_cast<int>(c);
    }
    if (keyword < 0 || count < 0)
        return false;
    found.found = true;
    found.line = record.line;
    found.keywordColumn = keyword;
    found.countColumn = count;
    found.keywordName = found.written[keyword];
    found.countName = found.written[count];
    // The columns passed over are kept by their written names.
    for (std::size_t c = 0; c < found.kinds.size(); ++c)
        if (static_cast<int>(c) != count && MayBeCount(found.kinds[c].kind))
            found.otherCounts.push_back(found.written[c]);
    header = std::move(found);
    return true;
}

// The first tool that matches wins when a header has names of several.
std::string FormatName(const SHeader& header, char delimiter) {
    if (HasTool(header, ETool::KeywordPlanner))
        return "Google Keyword Planner";
    // A keyword column named as a query, with impressions: Search Console's Performance export.
    if (HasTool(header, ETool::SearchConsole) ||
        (HasKind(header, EColumn::Query) && HasKind(header, EColumn::Impressions)))
        return "Google Search Console";
    if (HasTool(header, ETool::Semrush))
        return "Semrush";
    if (HasTool(header, ETool::Ahrefs))
        return "Ahrefs";
    return PlainFormatName(delimiter);
}

// Any delimiter other than a tab or a comma is named as a semicolon.
std::string PlainFormatName(char delimiter) {
    return delimiter == '\t'  ? "plain TSV"
           : delimiter == ',' ? "plain CSV"
                              : "plain CSV (semicolons)";
}

const char* DelimiterName(char delimiter) {
    return delimiter == '\t' ? "tab" : delimiter == ',' ? "comma" : "semicolon";
}

} // namespace tarvelo
