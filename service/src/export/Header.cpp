#include "service/src/export/Header.h"

#include "service/src/export/Cells.h"

#include <algorithm>
#include <iterator>

namespace tarvelo {
namespace {

std::string HeaderName(const std::string& cell) {
    std::string name;
    for (const char ch : AsciiLower(TrimCell(cell))) {
        if (ch == ' ' && (name.empty() || name.back() == ' '))
            continue;
        name += ch;
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// In order of preference: the first one present is the count.
const char* const kCountNames[] = {"avg. monthly searches",
                                   "avg monthly searches",
                                   "average monthly searches",
                                   "search volume",
                                   "volume",
                                   "monthly searches",
                                   "searches",
                                   "impressions",
                                   "count",
                                   "frequency",
                                   "freq",
                                   "clicks",
                                   "sv"};

bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool MatchHeader(const SRecord& record, SHeader& header) {
    int keyword = -1, count = -1;
    std::size_t best = std::size(kCountNames);
    std::vector<std::string> names;
    for (const std::string& cell : record.fields)
        names.push_back(HeaderName(cell));
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (keyword < 0 && std::find(std::begin(kKeywordNames), std::end(kKeywordNames),
                                     names[c]) != std::end(kKeywordNames))
            keyword = static_cast<int>(c);
        for (std::size_t k = 0; k < std::size(kCountNames); ++k)
            if (names[c] == kCountNames[k] && k < best) {
                best = k;
                count = static_cast<int>(c);
            }
    }
    if (keyword < 0 || count < 0)
        return false;
    header.found = true;
    header.line = record.line;
    header.keywordColumn = keyword;
    header.countColumn = count;
    header.keywordName = TrimCell(record.fields[keyword]);
    header.countName = TrimCell(record.fields[count]);
    header.names = names;
    for (std::size_t c = 0; c < names.size(); ++c)
        if (static_cast<int>(c) != count &&
            std::find(std::begin(kCountNames), std::end(kCountNames), names[c]) !=
                std::end(kCountNames))
            header.otherCounts.push_back(TrimCell(record.fields[c]));
    return true;
}

std::string FormatName(const SHeader& header, char delimiter) {
    const auto& n = header.names;
    if (Has(n, "avg. monthly searches") || Has(n, "avg monthly searches"))
        return "Google Keyword Planner";
    if (Has(n, "top queries") || ((Has(n, "query") || Has(n, "queries")) && Has(n, "impressions")))
        return "Google Search Console";
    if (Has(n, "keyword difficulty") || Has(n, "competitive density") ||
        Has(n, "number of results"))
        return "Semrush";
    if (Has(n, "parent keyword") || Has(n, "traffic potential") || Has(n, "global volume") ||
        Has(n, "kd") || Has(n, "cps"))
        return "Ahrefs";
    return delimiter == '\t'  ? "plain TSV"
           : delimiter == ',' ? "plain CSV"
                              : "plain CSV (semicolons)";
}

const char* DelimiterName(char delimiter) {
    return delimiter == '\t' ? "tab" : delimiter == ',' ? "comma" : "semicolon";
}

} // namespace tarvelo
