/*
 * Renders the groups and the related keywords as HTML fragments, and selects the related rows.
 * RelatedOf() fetches and filters the rows, which RelatedBlock() then turns into a table. Both
 * renderers link through SearchHref(), so following a link changes the term but keeps the
 * request's sorting.
 */
#include "service/src/http/SearchBlocks.h"

#include "service/src/http/Pages.h"
#include "service/src/http/SearchQuery.h"
#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"

#include <algorithm>

namespace tarvelo {
namespace {

std::string SearchHref(const SSearchRequest& request, const std::string& termUtf8) {
    return "/search?" + SearchLinkQuery(request, termUtf8, {request.sort, request.descending, 1});
}

} // namespace

std::string GroupsBlock(const CGroups& groups, const SSearchRequest& request,
                        const std::string& termUtf8) {
    const std::vector<SGroup> top = groups.Top(kGroupsShown);
    if (top.empty())
        return "";
    std::string html = "<ul class=\"groups\">\n";
    for (const SGroup& group : top) {
        // Escaped for the link's text and title only. The links are built from the raw word, or
        // the escape sequences would become part of the term searched for.
        const std::string word = EscapeHtml(group.word);
        // For the term "shoes" and the word "red", the first link searches "shoes red" and the
        // second "shoes -red".
        html += "<li><a class=\"narrow\" href=\"" +
                SearchHref(request, termUtf8 + " " + group.word) + "\">" + word +
                "</a> <span class=\"n\">" + GroupDigits(static_cast<std::int64_t>(group.keywords)) +
                (group.keywords == 1 ? " keyword, " : " keywords, ") + GroupDigits(group.count) +
                "</span> <a class=\"leave-out\" href=\"" +
                SearchHref(request, termUtf8 + " -" + group.word) + "\" title=\"Leave out " +
                word + "\">leave out</a></li>\n";
    }
    return html + "</ul>\n";
}

std::vector<SRelatedKeyword> RelatedOf(CInventory& inventory, const SSearchRequest& request,
                                       const std::string& termUtf8, std::size_t maxRows) {
    // A term with operators returns before the lookup, and RelatedBlock() then shows nothing.
    if (ParseSearch(termUtf8, inventory.Rules(), &inventory.Variants()).hasOperators)
        return {};
    std::vector<SRelatedKeyword> related =
        inventory.RelatedKeywords(termUtf8, maxRows, request.minCount);
    // The minimum went into the lookup, but the maximum is applied to the rows it returned, so the
    // list can be shorter than maxRows. The order of the remaining rows is kept.
    related.erase(std::remove_if(related.begin(), related.end(),
                                 [&](const SRelatedKeyword& row) {
                                     return row.count > request.maxCount;
                                 }),
                  related.end());
    return related;
}

std::string RelatedBlock(const std::vector<SRelatedKeyword>& related,
                         const SSearchRequest& request, const std::string& termUtf8) {
    if (related.empty())
        return "";
    std::string html = "<table class=\"related\">\n<tr><th>Keyword</th><th>Count</th></tr>\n";
    // The link replaces the term with the related keyword, unlike a group's link, which extends
    // it.
    for (const SRelatedKeyword& row : related)
        html += "<tr><td><a href=\"" + SearchHref(request, row.keyword) + "\">" +
                EscapeHtml(row.keyword) + "</a></td><td class=\"n\">" + GroupDigits(row.count) +
                "</td></tr>\n";
    return html + "</table>\n<p class=\"note\"><a href=\"/search.csv?" +
           SearchLinkQuery(request, termUtf8, {}) +
           "&amp;related=1\" download>Download CSV</a> &middot; <a href=\"/help#related\">How "
           "they are found</a></p>\n";
}

} // namespace tarvelo
