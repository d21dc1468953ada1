#pragma once

// The blocks beside the search page's matches: the groups of the matches, to narrow the search
// by a word or leave it out, and the keywords related to the term (Related.h). Both go into
// the CSV file as well (groups=1: the group of each keyword; related=1: the related keywords).

#include "service/src/http/SearchPage.h"
#include "service/src/inventory/Groups.h"
#include "service/src/inventory/Related.h"

#include <string>
#include <vector>

namespace tarvelo {

// The page shows this many groups and related keywords; a keyword's group in the CSV file is
// one of the groups shown.
constexpr std::size_t kGroupsShown = 20;
constexpr std::size_t kRelatedShown = 20;

// A list of links: each group's word narrows the search (the term and the word), "leave out"
// adds -word; with each its keywords and their summed count. Empty without groups.
std::string GroupsBlock(const CGroups& groups, const SSearchRequest& request,
                        const std::string& termUtf8);

// The related keywords of a term that uses no operator, in the request's count range, the most
// related and most searched first (relatedness x count), each linking to its own search.
std::vector<SRelatedKeyword> RelatedOf(CInventory& inventory, const SSearchRequest& request,
                                       const std::string& termUtf8, std::size_t maxRows);
// Their table and a link to all of them as CSV; empty without any.
std::string RelatedBlock(const std::vector<SRelatedKeyword>& related,
                         const SSearchRequest& request, const std::string& termUtf8);

} // namespace tarvelo
