// The search's CSV download (SearchCsv) and the name it is saved under.

#include "service/src/http/SearchPage.h"

#include "service/src/export/Cells.h"
#include "service/src/http/SearchBlocks.h"
#include "service/src/http/SearchColumns.h"
#include "service/src/http/SearchRows.h"
#include "service/src/http/Service.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace tarvelo {
namespace {

// A CSV field (RFC 4180): quoted when it holds a comma, a quote or a line break.
void AppendCsvField(std::string& out, const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char ch : field) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

// The file name of a CSV download: the term's ASCII letters and digits in lower case, with
// withUtf8 its other characters from U+0080 on as they are, every other run of bytes one "-";
// at most 60 letters, digits and dashes (the characters' bytes counted), cut between characters.
std::string CsvFileNameWith(const std::string& termUtf8, bool withUtf8) {
    std::string name;
    for (std::size_t i = 0; i < termUtf8.size(); ++i) {
        const char ch = termUtf8[i];
        const char lower = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
        const bool continues = (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
        if (name.size() >= 60 && !(withUtf8 && continues))
            break;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') ||
            (withUtf8 && static_cast<unsigned char>(ch) >= 0x80))
            name += lower;
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    return name.empty() ? "keywords.csv" : "keywords-" + name + ".csv";
}

// related=1: the term's related keywords, the most related and most searched first.
std::string RelatedCsv(CInventory& inventory, const SSearchRequest& request) {
    std::string csv = "\xEF\xBB\xBFKeyword,Count,Relatedness\r\n";
    char relatedness[32];
    for (const SRelatedKeyword& row :
         RelatedOf(inventory, request, request.termUtf8, kMaxRelatedCandidates)) {
        AppendCsvField(csv, SpreadsheetSafe(row.keyword));
        std::snprintf(relatedness, sizeof relatedness, "%.3f", row.relatedness);
        csv += ',' + std::to_string(row.count) + ',' + relatedness + "\r\n";
    }
    return csv;
}

// "2026-01=1200 2026-02=1300" as months and searches.
std::map<std::string, std::string> MonthlySearches(const std::string& monthly) {
    std::map<std::string, std::string> months;
    for (std::size_t at = 0; at < monthly.size();) {
        std::size_t end = monthly.find(' ', at);
        if (end == std::string::npos)
            end = monthly.size();
        const std::string pair = monthly.substr(at, end - at);
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos)
            months[pair.substr(0, equals)] = pair.substr(equals + 1);
        at = end + 1;
    }
    return months;
}

std::string OptionalNumber(const std::optional<double>& value) {
    return value ? NumberText(*value) : "";
}

// columns=all: the further columns' heading, after "Keyword,Count" (and "Group").
std::string ColumnsHeading(const std::set<std::string>& months) {
    std::string heading = ",CPC,Currency,Competition,Competition index,KD,Intent,Clicks,"
                          "Impressions,CTR,Position";
    for (const std::string& month : months)
        heading += ",Searches " + month;
    return heading + ",Source,Imported at";
}

// columns=all: a row's further columns, each field spreadsheet-safe.
std::string ColumnsFields(const SKeywordColumns& columns, const std::set<std::string>& months) {
    const SKeywordMetrics& m = columns.metrics;
    const std::string fields[] = {OptionalNumber(m.cpc),
                                  m.currency,
                                  m.competition,
                                  OptionalNumber(m.competitionIndex),
                                  OptionalNumber(m.difficulty),
                                  m.intent,
                                  m.clicks ? std::to_string(*m.clicks) : "",
                                  m.impressions ? std::to_string(*m.impressions) : "",
                                  OptionalNumber(m.ctr),
                                  OptionalNumber(m.position)};
    std::string out;
    for (const std::string& field : fields) {
        out += ',';
        AppendCsvField(out, SpreadsheetSafe(field));
    }
    const std::map<std::string, std::string> searches = MonthlySearches(m.monthly);
    for (const std::string& month : months) {
        const auto it = searches.find(month);
        out += ',' + (it == searches.end() ? std::string() : it->second);
    }
    for (const std::string& field : {columns.source, columns.importedAt}) {
        out += ',';
        AppendCsvField(out, SpreadsheetSafe(field));
    }
    return out;
}

} // namespace

std::string SearchCsv(CInventory& inventory, const SSearchRequest& request) {
    if (request.related)
        return RelatedCsv(inventory, request);
    SSearchRows found = WalkSearchRows(inventory, request.termUtf8, request);
    // groups=1: each keyword's group among those the page shows.
    std::unique_ptr<CGroups> groups;
    if (request.groups) {
        groups = std::make_unique<CGroups>(request.termUtf8, inventory.Variants());
        for (const SRankedMatch& row : found.rows)
            groups->Add(row.match);
    }
    SortSearchRows(found.rows, request.sort, request.descending);
    // columns=all: every row's columns, and every month any of them has.
    std::set<std::string> months;
    if (request.allColumns) {
        CKeywordColumns reader(inventory.Handle());
        ReadColumns(reader, found, 0, found.rows.size());
        for (const SRankedMatch& row : found.rows)
            for (const auto& [month, searches] : MonthlySearches(row.columns.metrics.monthly))
                months.insert(month);
    }
    std::string csv = "\xEF\xBB\xBF";
    // A list cut short says so on its first line, where a spreadsheet shows it first; the
    // service's own import skips it as a title line, as it skips Keyword Planner's.
    if (found.walk.cutShort) {
        AppendCsvField(csv, "Incomplete list: " + CutShortNote());
        csv += "\r\n";
    }
    csv += groups ? "Keyword,Count,Group" : "Keyword,Count";
    csv += (request.allColumns ? ColumnsHeading(months) : "") + "\r\n";
    for (const SRankedMatch& row : found.rows) {
        AppendCsvField(csv, SpreadsheetSafe(row.match.keyword));
        csv += ',' + std::to_string(row.match.count);
        if (groups) {
            csv += ',';
            AppendCsvField(csv, groups->GroupOf(row.match.keyword, kGroupsShown));
        }
        if (request.allColumns)
            csv += ColumnsFields(row.columns, months);
        csv += "\r\n";
    }
    return csv;
}

std::string CsvFileName(const std::string& termUtf8) {
    return CsvFileNameWith(termUtf8, false);
}

std::string CsvDisposition(const std::string& termUtf8) {
    return "attachment; filename=\"" + CsvFileName(termUtf8) + "\"; filename*=UTF-8''" +
           PercentEncode(CsvFileNameWith(termUtf8, true));
}

} // namespace tarvelo
