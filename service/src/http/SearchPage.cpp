// The search page (SearchPage): the form as the user filled it in, how many keywords match, one
// page of them sorted as asked, the pager, and beside them the blocks that group or extend them.

#include "service/src/http/SearchPage.h"

#include "service/src/http/Pages.h"
#include "service/src/http/SearchBlocks.h"
#include "service/src/http/SearchColumns.h"
#include "service/src/http/SearchQuery.h"
#include "service/src/http/SearchRows.h"
#include "service/src/http/Service.h"
#include "service/src/text/Text.h"

#include <utility>
#include <vector>

namespace tarvelo {
namespace {

// The page's own layout: the matches with the blocks beside them, the sort links of the
// column headings, the pager.
const char kSearchStyle[] =
    "<style>\n"
    "body{max-width:80em}\n"
    "form.search label{margin-left:0.8em}\n"
    "p.problem{color:#a00000;font-weight:bold}\n"
    ".work{display:flex;flex-wrap:wrap;gap:0 2.5em;align-items:flex-start}\n"
    ".work>section{flex:1 1 30em;min-width:0}\n"
    ".work>.side{flex:0 1 24em}\n"
    ".side h2{font-size:1.15em;margin:0.6em 0 0.3em}\n"
    "ul.groups{list-style:none;padding:0;margin:0.4em 0}\n"
    "ul.groups li{margin:0.15em 0}\n"
    "ul.groups span.n{color:#666}\n"
    "a.leave-out{font-size:85%;color:#8a2020;margin-left:0.4em}\n"
    "th a{color:inherit;text-decoration:none}\n"
    "th a:hover{text-decoration:underline}\n"
    "th[aria-sort]{background:#f0f0f0}\n"
    "nav.pager a{margin-right:1em}\n"
    "</style>\n";

// The heading goes into the page unescaped through SortHeading, so it has to be fixed text that is
// already valid HTML.
struct SColumn {
    ESearchSort sort;
    const char* heading;
};
// These columns are shown whatever the inventory holds. Their order has to match the first three
// cells that MatchRow writes, since HeadingRow walks this array for the headings above them.
const SColumn kColumns[] = {
    {ESearchSort::Rank, "#"}, {ESearchSort::Keyword, "Keyword"}, {ESearchSort::Count, "Count"}};

std::string CountRange(const SSearchRequest& request) {
    // The minimum counts as given by its value, so a typed 0 adds nothing to the sentence. The
    // maximum goes by its text, because its default is the largest 64-bit number, which must not
    // be printed as a limit.
    const bool hasMin = request.minCount > 0;
    const bool hasMax = !request.maxText.empty();
    if (hasMin && hasMax)
        return " with a count from " + GroupDigits(request.minCount) + " to " +
               GroupDigits(request.maxCount);
    if (hasMax)
        return " with a count of at most " + GroupDigits(request.maxCount);
    return hasMin ? " with a count of at least " + GroupDigits(request.minCount) : "";
}

// " and a CPC from 1 to 2": the further columns' ranges, after the count's.
std::string MetricRanges(const SSearchRequest& request, bool afterCount) {
    // An empty text marks the first range found, which joins the sentence with " and " after a
    // count range or " with " without one; later ranges follow after a comma. With a minimum count
    // and two further ranges the result reads " with a count of at least 10 and ..., ...".
    std::string text;
    for (std::size_t at = 0; at < kMetricCount; ++at) {
        // Ranges are stored in EMetric's order, so the same index picks both the range and its
        // column. Given() guarantees at least one bound, which is why the last branch below can
        // dereference max without a test.
        const SMetricRange& range = request.ranges[at];
        if (!range.Given())
            continue;
        text += text.empty() ? (afterCount ? " and " : " with ") : ", ";
        text += MetricColumn(static_cast<EMetric>(at)).range;
        if (range.min && range.max)
            text += " from " + NumberText(*range.min) + " to " + NumberText(*range.max);
        else if (range.min)
            text += " of at least " + NumberText(*range.min);
        else
            text += " of at most " + NumberText(*range.max);
    }
    return text;
}

std::string HowMany(const SSearchRows& found, const SSearchRequest& request) {
    // When the further ranges have filtered the rows, WalkSearchRows has already set walk.rows to
    // the number kept, so the figure here agrees with the list below it.
    const SMatchWalk& walk = found.walk;
    std::string text;
    const std::string counts = CountRange(request);
    const std::string range = counts + MetricRanges(request, !counts.empty());
    const std::string match = walk.rows == 1 ? " keyword matches" : " keywords match";
    // The filtered case has to be tested first: once ranges have thinned a capped walk, "More than
    // 100,000" would be untrue. If 312 of the first 100,000 rows stay, the sentence says that 312
    // match among the first 100,000. A walk that was cut short gives only a lower bound, hence "At
    // least", and with no rows it must not claim that nothing matches.
    if (walk.more && found.filtered)
        text = GroupDigits(walk.rows) + match + range + " among the first " +
               GroupDigits(kMaxCsvRows) + " keywords that match.";
    else if (walk.more)
        text = "More than " + GroupDigits(kMaxCsvRows) + " keywords match" + range + ".";
    else if (walk.cutShort && walk.rows == 0)
        text = "No keyword found" + range + " before the search stopped.";
    else if (walk.cutShort)
        text = "At least " + GroupDigits(walk.rows) + match + range + ".";
    else
        text = GroupDigits(walk.rows) + match + range + ".";
    if (walk.cutShort)
        text += " " + CutShortNote();
    return text;
}

// A range's inputs for each further column the inventory holds, or that has a range typed.
std::string RangeInputs(const SSearchRequest& request, const SColumnsPresent& present) {
    std::string inputs;
    for (std::size_t at = 0; at < kMetricCount; ++at) {
        const SMetricColumn& column = MetricColumn(static_cast<EMetric>(at));
        const SMetricRange& range = request.ranges[at];
        // A column the inventory lacks still gets its inputs when a range was typed for it;
        // otherwise submitting the form again would silently drop that range. What was typed is
        // shown back, not the parsed number, so text that could not be used stays there to be
        // corrected.
        if (!MetricPresent(present, column.metric) && range.minText.empty() &&
            range.maxText.empty())
            continue;
        const std::string name = column.name;
        inputs += std::string("<label>") + column.heading + " from <input name=\"" + name +
                  "_min\" size=\"5\" value=\"" + EscapeHtml(range.minText) +
                  "\" inputmode=\"decimal\"></label> <label>to <input name=\"" + name +
                  "_max\" size=\"5\" value=\"" + EscapeHtml(range.maxText) +
                  "\" inputmode=\"decimal\"></label>\n";
    }
    return inputs;
}

// The form holds what the user typed; the view's sort goes with a new search, its page not.
std::string SearchForm(const SSearchRequest& request, const SColumnsPresent& present) {
    // The typed term and counts are put back escaped, since they land inside quoted attribute
    // values. The term is the user's own and not a corrected one, even when the results below are
    // for the correction.
    std::string form =
        "<form class=\"search\" action=\"/search\" method=\"get\" accept-charset=\"utf-8\">"
        "<input name=\"q\" size=\"40\" value=\"" +
        EscapeHtml(request.termUtf8) +
        "\" aria-label=\"Search words\">\n<label>Minimum count <input name=\"min\" size=\"8\" "
        "value=\"" +
        EscapeHtml(request.minText) +
        "\" inputmode=\"numeric\"></label>\n<label>Maximum count <input name=\"max\" "
        "size=\"8\" value=\"" +
        EscapeHtml(request.maxText) +
        "\" inputmode=\"numeric\"></label>\n<label><input type=\"checkbox\" name=\"questions\" "
        "value=\"1\"" +
        (request.questions ? " checked" : "") + "> Questions only</label>\n" +
        RangeInputs(request, present);
    // Sort and direction travel as hidden fields only when they differ from the defaults, as in
    // SearchLinkQuery, so a plain search keeps a short address.
    if (request.sort != ESearchSort::Rank)
        form += std::string("<input type=\"hidden\" name=\"sort\" value=\"") +
                SortName(request.sort) + "\">";
    if (request.descending)
        form += "<input type=\"hidden\" name=\"dir\" value=\"desc\">";
    return form + "<input type=\"submit\" value=\"Search\"></form>\n";
}

// A heading that sorts: a link to its column's sort, ascending first; the current column's to
// the reverse.
std::string SortHeading(const SSearchRequest& request, const std::string& term, ESearchSort sort,
                        const char* heading) {
    // The link flips direction only on the current column: with Count ascending, its heading links
    // to descending, and with Count descending it links back to ascending. Other headings start
    // ascending. The view's page is 1, because a page number means nothing once the order changes.
    const bool current = sort == request.sort;
    const SSearchView view{sort, current && !request.descending, 1};
    std::string cell = current ? std::string("<th aria-sort=\"") +
                                     (request.descending ? "descending" : "ascending") + "\">"
                               : "<th>";
    cell += "<a href=\"/search?" + SearchLinkQuery(request, term, view) + "\">" + heading;
    if (current)
        cell += request.descending ? " <span aria-hidden=\"true\">&#9660;</span>"
                                   : " <span aria-hidden=\"true\">&#9650;</span>";
    return cell + "</a></th>";
}

// After Keyword and Count, the further columns the inventory holds: those of numbers sort.
std::string HeadingRow(const SSearchRequest& request, const std::string& term,
                       const SColumnsPresent& present) {
    // MatchRow writes its cells by the same conditions in the same order; a change to one without
    // the other puts values under the wrong headings.
    std::string row = "<tr>";
    for (const SColumn& column : kColumns)
        row += SortHeading(request, term, column.sort, column.heading);
    for (std::size_t at = 0; at < kMetricCount; ++at) {
        const SMetricColumn& column = MetricColumn(static_cast<EMetric>(at));
        // Intent holds text and so is not in EMetric, and it gets a plain heading without a sort
        // link. It is placed just before Clicks by watching for that step of the loop, and appears
        // even when the inventory has no Clicks column.
        if (column.metric == EMetric::Clicks && present.intent)
            row += "<th>Intent</th>";
        if (MetricPresent(present, column.metric))
            row += SortHeading(request, term, SortOf(column.metric), column.heading);
    }
    if (present.source)
        row += "<th>Source</th>";
    return row + "</tr>\n";
}

// The first cell is the row's rank, not its place in the current order, so in a list sorted by
// keyword the numbers can jump. Columns left out here must be left out by HeadingRow too.
std::string MatchRow(const SRankedMatch& row, const CCodePage& codePage,
                     const SColumnsPresent& present) {
    std::string html = "<tr><td class=\"n\">" + std::to_string(row.rank) + "</td><td>";
    // The suggestion page reads its term in the code page: a keyword the code page cannot
    // write has no page there.
    std::string cell;
    // The escaped form is for display only; the conversion to the code page below needs the
    // keyword itself, as entities such as &amp; would make it a different term.
    const std::string text = EscapeHtml(row.match.keyword);
    if (codePage.FromUtf8(row.match.keyword, cell))
        html += "<a href=\"" + SuggestionTarget(cell) + "\">" + text + "</a>";
    else
        html += text;
    html += "</td><td class=\"n\">" + GroupDigits(row.match.count) + "</td>";
    for (std::size_t at = 0; at < kMetricCount; ++at) {
        const EMetric metric = static_cast<EMetric>(at);
        if (metric == EMetric::Clicks && present.intent)
            html += "<td>" + EscapeHtml(row.columns.metrics.intent) + "</td>";
        if (MetricPresent(present, metric))
            html += "<td class=\"n\">" + EscapeHtml(MetricText(row.columns, metric)) + "</td>";
    }
    if (present.source)
        html += "<td>" + EscapeHtml(row.columns.source) + "</td>";
    return html + "</tr>\n";
}

std::string PageLink(const SSearchRequest& request, const std::string& term, std::size_t page,
                     const char* rel, const char* text) {
    // Starting from the request's own view keeps sort and direction, so that neighbouring pages
    // are cut from the same ordering.
    SSearchView view = ViewOf(request);
    view.page = page;
    return std::string("<a rel=\"") + rel + "\" href=\"/search?" +
           SearchLinkQuery(request, term, view) + "\">" + text + "</a>";
}

// PageSpanOf never gives fewer than one page, so comparing with 1 covers every list that fits on
// one page. The links go by span.page, which is already limited to the last page: a request for
// page 9 of 3 shows page 3 and links back to page 2.
std::string Pager(const SSearchRequest& request, const std::string& term, const SPageSpan& span) {
    if (span.pages == 1)
        return "";
    std::string pager = "<nav class=\"pager\">";
    if (span.page > 1)
        pager += PageLink(request, term, span.page - 1, "prev", "Previous");
    if (span.page < span.pages)
        pager += PageLink(request, term, span.page + 1, "next", "Next");
    return pager + "Page " + GroupDigits(span.page) + " of " + GroupDigits(span.pages) + "</nav>\n";
}

// "Keywords 201–400 of 1,234", and a word on a page asked for past the last one.
std::string PageRange(const SSearchRows& found, const SSearchRequest& request,
                      const SPageSpan& span) {
    // The span counts from zero and its end is exclusive, while people count from one. For page 2
    // of 450 rows, first is 200 and end is 400, printed as 201 to 400 without adding to the end.
    std::string text = "<p class=\"range\">Keywords " + GroupDigits(span.first + 1) + "&ndash;" +
                       GroupDigits(span.end) + " of " + (found.walk.more ? "the first " : "") +
                       GroupDigits(found.rows.size()) + "</p>\n";
    if (span.pastEnd)
        text += "<p class=\"note\">There is no page " + GroupDigits(request.page) +
                "; this is the last one.</p>\n";
    return text;
}

// Expects the rows to be sorted already, as it only cuts a page out of them. It takes them by
// non-const reference because it may still have to load the further columns for that page.
std::string Matches(SSearchRows& found, const SSearchRequest& request, const std::string& term,
                    const CCodePage& codePage, CKeywordColumns& reader,
                    const SColumnsPresent& present) {
    std::string html = "<p>" + HowMany(found, request);
    // The download links carry the sort and direction, so the file has the order seen here, with
    // page 1 so that no page parameter is added. Without rows there is nothing to download and
    // both are left out.
    if (!found.rows.empty())
        html += " <a href=\"/search.csv?" +
                SearchLinkQuery(request, term, {request.sort, request.descending, 1}) +
                "\" download>Download CSV</a>";
    if (!found.rows.empty() && present.Any())
        html += " <a href=\"/search.csv?" +
                SearchLinkQuery(request, term, {request.sort, request.descending, 1}) +
                "&amp;columns=all\" download>Download CSV with every column</a>";
    html += "</p>\n";
    if (found.rows.empty())
        return html;
    const SPageSpan span = PageSpanOf(found.rows.size(), request.page);
    // Columns are read for the rows of this page only, at most 200 lookups instead of up to
    // 100,000. If WalkSearchRows had to read them all for a range or a sort, this call returns at
    // once.
    if (present.Any())
        ReadColumns(reader, found, span.first, span.end);
    html += PageRange(found, request, span) + "<table class=\"rows\">\n" +
            HeadingRow(request, term, present);
    for (std::size_t i = span.first; i < span.end; ++i)
        html += MatchRow(found.rows[i], codePage, present);
    return html + "</table>\n" + Pager(request, term, span);
}

// A block beside the matches: an <aside> with a heading; one with an empty body is left out.
struct SSideBlock {
    // The id and heading are written without escaping and have to be fixed text; the body is
    // finished HTML that its builder must have escaped.
    const char* id;
    const char* heading;
    std::string body;
};

// The matches with the blocks beside them: the keyword groups (a list of links) and the
// related keywords (a table).
std::string Workspace(const std::string& matches, const std::vector<SSideBlock>& blocks) {
    // The blocks are gathered first so that the side container can be dropped when all of them are
    // empty, leaving the full width to the matches.
    std::string side;
    for (const SSideBlock& block : blocks)
        if (!block.body.empty())
            side += std::string("<aside id=\"") + block.id + "\">\n<h2>" + block.heading +
                    "</h2>\n" + block.body + "</aside>\n";
    return "<div class=\"work\">\n<section id=\"matches\">\n" + matches + "</section>\n" +
           (side.empty() ? "" : "<div class=\"side\">\n" + side + "</div>\n") + "</div>\n";
}

// The link goes back to the term as typed and adds verbatim=1 itself, since SearchLinkQuery does
// not write that switch. Without it, following the link would correct the term again and lead back
// to this same page.
std::string SpellingNote(const SSearchRequest& request, const std::string& shown) {
    return "<p class=\"spelling\">Showing results for <b>" + EscapeHtml(shown) +
           "</b> (you typed <a href=\"/search?" +
           SearchLinkQuery(request, request.termUtf8, {request.sort, request.descending, 1}) +
           "&amp;verbatim=1\">" + EscapeHtml(request.termUtf8) + "</a>).</p>\n";
}

// This closes the body and the document, so both ways out of SearchPage have to end with it and
// nothing may be added after it.
const char kFooter[] =
    "<p class=\"note\">Words, <code>-word</code>, <code>\"exact phrase\"</code>, "
    "<code>word*</code> and <code>a OR b</code>: see <a href=\"/help#syntax\">Help</a>; "
    "counts such as <code>10,000</code>, sorting and pages: see <a "
    "href=\"/help#site-search\">the search page</a>. Counts are as the inventory has them; "
    "see <a href=\"/help#counts\">what they mean</a>.</p>\n</body>\n</html>\n";

// The page down to its heading: the form as typed, the term whose keywords it shows.
std::string Top(const SSearchRequest& request, const std::string& shown,
                const SColumnsPresent& present) {
    // Escaped once for both the title and the heading, which show the term in effect, while the
    // form is given the request and keeps the one typed.
    const std::string term = EscapeHtml(shown);
    return PageHeadWith(kBrowserCharset, term + " - Tarvelo keyword search", kSearchStyle) +
           SearchForm(request, present) + "<h1>Keywords matching &ldquo;" + term +
           "&rdquo;</h1>\n";
}

} // namespace

// Finds the rows, retries with a corrected term if there are none, groups and sorts them, then
// assembles the page. From the correction on, links and blocks must use shown and not
// request.termUtf8, or they would lead to the search that found nothing.
std::string SearchPage(CInventory& inventory, const SSearchRequest& request,
                       const CCodePage& codePage) {
    CKeywordColumns reader(inventory.Handle());
    const SColumnsPresent present = reader.Present();
    // A count that cannot be used ends here, before any walk, so no results appear for limits the
    // user did not mean.
    if (!request.countProblem.empty())
        return Top(request, request.termUtf8, present) + "<p class=\"problem\" role=\"alert\">" +
               EscapeHtml(request.countProblem) + "</p>\n" + kFooter;
    SSearchRows found = WalkSearchRows(inventory, request.termUtf8, request);
    std::string shown = request.termUtf8; // the term whose keywords the page shows
    // An empty result after a walk that was cut short does not prove that nothing matches, so no
    // correction is tried then. Verbatim asks for the typed term whatever it finds.
    if (found.rows.empty() && !found.walk.cutShort && !request.verbatim) {
        const std::string corrected = inventory.CorrectedTerm(request.termUtf8);
        SSearchRows again;
        // The second walk runs inside the condition, only when there is a correction, and replaces
        // the first result only if it found rows. Otherwise the page stays with the typed term and
        // its own count of zero.
        if (!corrected.empty() &&
            !(again = WalkSearchRows(inventory, corrected, request)).rows.empty()) {
            found = std::move(again);
            shown = corrected;
        }
    }
    // The groups are fed from every row found, not just the page shown, and before sorting, so
    // they receive the matches in rank order whichever column the user sorts by.
    CGroups groups(shown, inventory.Variants());
    for (const SRankedMatch& row : found.rows)
        groups.Add(row.match);
    SortSearchRows(found.rows, request.sort, request.descending);
    std::string page = Top(request, shown, present);
    if (shown != request.termUtf8)
        page += SpellingNote(request, shown);
    page += Workspace(
        Matches(found, request, shown, codePage, reader, present),
        {{"groups", "Groups", GroupsBlock(groups, request, shown)},
         {"related", "Related keywords",
          RelatedBlock(RelatedOf(inventory, request, shown, kRelatedShown), request, shown)}});
    return page + kFooter;
}

} // namespace tarvelo
