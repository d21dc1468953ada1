#include "service/src/http/SearchPage.h"

#include "service/src/export/Cells.h"
#include "service/src/http/Pages.h"
#include "service/src/http/Service.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <vector>

namespace tarvelo {
namespace {

// The keyword as HTML in the page's code page: characters the code page cannot write become
// character references, so the page shows every keyword the CSV file holds.
std::string HtmlInCodePage(const std::string& utf8, const CCodePage& codePage) {
    std::string bytes;
    if (codePage.FromUtf8(utf8, bytes))
        return EscapeHtml(bytes);
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = utf8[i];
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, utf8.size() - i);
        if (codePage.FromUtf8(utf8.substr(i, length), bytes)) {
            out += EscapeHtml(bytes);
        } else {
            std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            out += "&#" + std::to_string(cp) + ";";
        }
        i += length;
    }
    return out;
}

std::string SearchQuery(const SSearchRequest& request) {
    std::string query = "q=" + PercentEncode(request.termBytes);
    if (request.minCount > 0)
        query += "&amp;min=" + std::to_string(request.minCount);
    return query;
}

// What a walk cut short by kMaxWalkTurnedDown means for its count: more keywords may match.
std::string CutShortNote() {
    return "The search stopped after " + GroupDigits(kMaxWalkTurnedDown) +
           " keywords that have the words of a phrase but not the phrase, so keywords ranked "
           "below them may match too.";
}

std::string HowMany(const SMatchWalk& walk, const SSearchRequest& request) {
    std::string text;
    const std::string minimum =
        request.minCount > 0 ? " with a count of at least " + GroupDigits(request.minCount) : "";
    if (walk.more)
        text = "More than " + GroupDigits(kMaxCsvRows) + " keywords match" + minimum + ".";
    else if (walk.cutShort && walk.rows == 0)
        text = "No keyword found" + minimum + " before the search stopped.";
    else if (walk.cutShort)
        text = "At least " + GroupDigits(walk.rows) +
               (walk.rows == 1 ? " keyword matches" : " keywords match") + minimum + ".";
    else
        text = GroupDigits(walk.rows) + (walk.rows == 1 ? " keyword matches" : " keywords match") +
               minimum + ".";
    if (walk.cutShort)
        text += " " + CutShortNote();
    return text;
}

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

} // namespace

bool ReadSearchQuery(const std::string& query, SSearchRequest& request, std::string& why) {
    std::string term, minimum;
    for (std::size_t at = 0; at <= query.size();) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(at, end - at);
        if (pair.rfind("q=", 0) == 0 && !FormDecode(pair.substr(2), term)) {
            why = "The search words hold a malformed %-escape.";
            return false;
        }
        if (pair.rfind("min=", 0) == 0 && !FormDecode(pair.substr(4), minimum)) {
            why = "The minimum count holds a malformed %-escape.";
            return false;
        }
        at = end + 1;
    }
    const std::size_t first = minimum.find_first_not_of(' ');
    minimum = first == std::string::npos
                  ? ""
                  : minimum.substr(first, minimum.find_last_not_of(' ') - first + 1);
    if (minimum.size() > 18 || minimum.find_first_not_of("0123456789") != std::string::npos) {
        why = "The minimum count must be a whole number of up to 18 digits (or empty for none).";
        return false;
    }
    request.termBytes = term;
    request.minCount = minimum.empty() ? 0 : std::stoll(minimum);
    return true;
}

std::string SearchPage(CInventory& inventory, const SSearchRequest& request,
                       const CCodePage& codePage) {
    std::vector<SMatch> first;
    const SMatchWalk walk = inventory.WalkMatches(request.termUtf8, request.minCount, kMaxCsvRows,
                                                  [&](const SMatch& m) {
                                                      if (first.size() < kSearchPageRows)
                                                          first.push_back(m);
                                                  });
    const std::string term = EscapeHtml(request.termBytes);
    std::string page = PageHead(codePage.Label(), term + " - Tarvelo keyword search");
    page += "<form action=\"/search\" method=\"get\"><input name=\"q\" size=\"40\" value=\"" +
            term + "\"> Minimum count <input name=\"min\" size=\"8\" value=\"" +
            (request.minCount > 0 ? std::to_string(request.minCount) : std::string()) +
            "\"> <input type=\"submit\" value=\"Search\"></form>\n";
    page += "<h1>Keywords matching &ldquo;" + term + "&rdquo;</h1>\n<p>" + HowMany(walk, request);
    if (walk.rows > 0)
        page += " <a href=\"/search.csv?" + SearchQuery(request) + "\" download>Download CSV</a>";
    page += "</p>\n";
    if (!first.empty()) {
        page += "<table class=\"rows\">\n<tr><th>#</th><th>Keyword</th><th>Count</th></tr>\n";
        std::size_t rank = 0;
        for (const SMatch& match : first) {
            page += "<tr><td class=\"n\">" + std::to_string(++rank) + "</td><td>";
            std::string cell;
            const std::string text = HtmlInCodePage(match.keyword, codePage);
            if (codePage.FromUtf8(match.keyword, cell))
                page += "<a href=\"" + SuggestionTarget(cell) + "\">" + text + "</a>";
            else
                page += text;
            page += "</td><td class=\"n\">" + GroupDigits(match.count) + "</td></tr>\n";
        }
        page += "</table>\n";
        if (walk.rows > first.size())
            page += "<p class=\"note\">The first " + std::to_string(first.size()) +
                    ", highest count first; the CSV file has all of them (up to " +
                    GroupDigits(kMaxCsvRows) + ").</p>\n";
    }
    page += "<p class=\"note\">Words, <code>-word</code>, <code>\"exact phrase\"</code>, "
            "<code>word*</code> and <code>a OR b</code>: see <a href=\"/help#syntax\">Help</a>. "
            "Counts are as the inventory has them; see <a href=\"/help#counts\">what they "
            "mean</a>.</p>\n</body>\n</html>\n";
    return page;
}

std::string SearchCsv(CInventory& inventory, const SSearchRequest& request) {
    std::string rows;
    const SMatchWalk walk = inventory.WalkMatches(
        request.termUtf8, request.minCount, kMaxCsvRows, [&](const SMatch& m) {
            AppendCsvField(rows, SpreadsheetSafe(m.keyword));
            rows += ',' + std::to_string(m.count) + "\r\n";
        });
    std::string csv = "\xEF\xBB\xBF";
    // A list cut short says so on its first line, where a spreadsheet shows it first; the
    // service's own import skips it as a title line, as it skips Keyword Planner's.
    if (walk.cutShort) {
        AppendCsvField(csv, "Incomplete list: " + CutShortNote());
        csv += "\r\n";
    }
    return csv + "Keyword,Count\r\n" + rows;
}

std::string CsvFileName(const std::string& termUtf8) {
    std::string name;
    for (const char ch : termUtf8) {
        const char lower = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9'))
            name += lower;
        else if (!name.empty() && name.back() != '-')
            name += '-';
        if (name.size() >= 60)
            break;
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    return name.empty() ? "keywords.csv" : "keywords-" + name + ".csv";
}

} // namespace tarvelo
