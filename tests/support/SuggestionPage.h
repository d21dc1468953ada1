#pragma once

// Builds reply pages of the keyword suggestion service for tests and benchmarks, native and
// Windows alike: the cells carry the marker strings the page scanner looks for, the rest is
// ordinary table markup.

#include <string>
#include <utility>
#include <vector>

namespace suggestion_page {

inline const std::string kSeedCellStart =
    "<td><font face=\"verdana,sans-serif\" size=2 color=E8E8E8>&nbsp;";
inline const std::string kKeywordCellStart = "verdana,sans-serif\" size=1 color=#000000>";
inline const std::string kCountCellStart = "<td><font face=\"verdana,sans-serif\" size=1>&nbsp;";

// (keyword, count) of one result row.
using Rows = std::vector<std::pair<std::string, std::string>>;

// The seed row's two cells: its count, then its term (a link).
inline std::string SeedCells(const std::string& count, const std::string& term) {
    return kSeedCellStart + count + "</td>" + kSeedCellStart + term + "</a></td>";
}

inline std::string KeywordCell(const std::string& text) {
    return "<td><a href=\"/k\"><font face=\"" + kKeywordCellStart + text + "</a></td>";
}

inline std::string CountCell(const std::string& text) {
    return kCountCellStart + text + "</td>";
}

// n rows "keyword 0".."keyword n-1" with falling counts.
inline Rows NumberedRows(int n) {
    Rows rows;
    for (int k = 0; k < n; ++k)
        rows.emplace_back("keyword " + std::to_string(k), std::to_string(100000 - k));
    return rows;
}

// A whole page: the seed row, then one table row per result row. With size > 0, filler
// markup without any marker is added before the page's end to make it exactly size bytes
// (a page already longer stays as it is).
inline std::string Page(const std::string& seedCount, const std::string& seedTerm, const Rows& rows,
                        size_t size = 0) {
    std::string page = "<html><body><table><tr>" + SeedCells(seedCount, seedTerm) + "</tr>\n";
    for (const auto& [keyword, count] : rows)
        page += "<tr>" + KeywordCell(keyword) + CountCell(count) + "</tr>\n";
    const std::string end = "</table></body></html>\n";
    const std::string filler = "<tr><td class=pad>&nbsp;</td></tr>\n";
    while (page.size() + end.size() < size)
        page += filler.substr(0, size - end.size() - page.size());
    return page + end;
}

} // namespace suggestion_page
