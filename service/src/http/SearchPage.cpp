#include "service/src/http/SearchPage.h"

#include "service/src/export/Cells.h"
#include "service/src/http/Pages.h"
#include "service/src/http/Service.h"
#include "service/src/text/Text.h"

#include <vector>

namespace tarvelo {
namespace {

std::string SearchQuery(const SSearchRequest& request, const std::string& termUtf8) {
    std::string query = "q=" + PercentEncode(termUtf8);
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
        if (pair == "verbatim=1")
            request.verbatim = true;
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
    const auto walkFor = [&](const std::string& termUtf8) {
        return inventory.WalkMatches(termUtf8, {request.minCount}, kMaxCsvRows, [&](const SMatch& m) {
            if (first.size() < kSearchPageRows)
                first.push_back(m);
        });
    };
    SMatchWalk walk = walkFor(request.termUtf8);
    std::string shown = request.termUtf8; // the term whose keywords the page shows
    if (walk.rows == 0 && !walk.cutShort && !request.verbatim) {
        const std::string corrected = inventory.CorrectedTerm(request.termUtf8);
        SMatchWalk again;
        if (!corrected.empty() && (again = walkFor(corrected)).rows > 0) {
            walk = again;
            shown = corrected;
        }
    }
    const std::string typed = EscapeHtml(request.termUtf8), term = EscapeHtml(shown);
    std::string page = PageHead(kBrowserCharset, term + " - Tarvelo keyword search");
    page += "<form action=\"/search\" method=\"get\" accept-charset=\"utf-8\"><input name=\"q\" "
            "size=\"40\" value=\"" +
            typed + "\"> Minimum count <input name=\"min\" size=\"8\" value=\"" +
            (request.minCount > 0 ? std::to_string(request.minCount) : std::string()) +
            "\"> <input type=\"submit\" value=\"Search\"></form>\n";
    page += "<h1>Keywords matching &ldquo;" + term + "&rdquo;</h1>\n";
    if (shown != request.termUtf8)
        page += "<p class=\"spelling\">Showing results for <b>" + term +
                "</b> (you typed <a href=\"/search?" + SearchQuery(request, request.termUtf8) +
                "&amp;verbatim=1\">" + typed + "</a>).</p>\n";
    page += "<p>" + HowMany(walk, request);
    if (walk.rows > 0)
        page += " <a href=\"/search.csv?" + SearchQuery(request, shown) +
                "\" download>Download CSV</a>";
    page += "</p>\n";
    if (!first.empty()) {
        page += "<table class=\"rows\">\n<tr><th>#</th><th>Keyword</th><th>Count</th></tr>\n";
        std::size_t rank = 0;
        for (const SMatch& match : first) {
            page += "<tr><td class=\"n\">" + std::to_string(++rank) + "</td><td>";
            // The suggestion page reads its term in the code page: a keyword the code page
            // cannot write has no page there.
            std::string cell;
            const std::string text = EscapeHtml(match.keyword);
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
        request.termUtf8, {request.minCount}, kMaxCsvRows, [&](const SMatch& m) {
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
    return CsvFileNameWith(termUtf8, false);
}

std::string CsvDisposition(const std::string& termUtf8) {
    return "attachment; filename=\"" + CsvFileName(termUtf8) + "\"; filename*=UTF-8''" +
           PercentEncode(CsvFileNameWith(termUtf8, true));
}

} // namespace tarvelo
