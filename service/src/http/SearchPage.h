#pragma once

// The search page for people (/search?q=TERM&min=N&max=M&sort=COLUMN&dir=asc|desc&page=N): how
// many keywords match the term (its search syntax included, SearchSyntax.h) within a range of
// counts, a page of them in the order asked for, a pager through all of them, and a link to all
// of them as a CSV file (/search.csv with the same query).

#include "service/src/text/CodePage.h"
#include "service/src/inventory/Inventory.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tarvelo {

// The CSV file holds at most this many keywords; the page counts, sorts and pages through them.
constexpr std::size_t kMaxCsvRows = 100000;
// A page lists this many of them.
constexpr std::size_t kSearchPageRows = 200;

// The columns a search sorts by: the rank (1 for the highest count, the inventory's order),
// the keyword, the count, and the further columns that hold numbers (EMetric's, in its order).
enum class ESearchSort { Rank, Keyword, Count, Cpc, Competition, Difficulty, Clicks, Impressions,
                         Ctr, Position };

// The further columns that hold numbers: each sorts the matches and filters them by a range.
enum class EMetric { Cpc, Competition, Difficulty, Clicks, Impressions, Ctr, Position };
constexpr std::size_t kMetricCount = 7;

// A further column's range (cpc_min=, cpc_max=, kd_min=, ...): as typed, and as numbers.
struct SMetricRange {
    std::string minText, maxText;
    std::optional<double> min, max;
    bool Given() const { return min || max; }
};

struct SSearchRequest {
    std::string termBytes; // as received, trimmed
    std::string termUtf8;  // what the pages show and look up
    std::int64_t minCount = 0;
    std::int64_t maxCount = std::numeric_limits<std::int64_t>::max();
    // min= and max= as typed (form-decoded, trimmed): the form and every link keep them so.
    std::string minText, maxText;
    // A plain sentence on a count that cannot be used ("abc", "1,5", a minimum above the
    // maximum): the page shows it with the form as typed and no results.
    std::string countProblem;
    ESearchSort sort = ESearchSort::Rank;
    bool descending = false; // dir=desc
    std::size_t page = 1;    // page=N, from 1
    bool verbatim = false;   // verbatim=1: the term as typed, never corrected
    bool questions = false;  // questions=1: questions only
    bool groups = false;     // groups=1 (CSV)
    bool related = false;    // related=1 (CSV)
    bool allColumns = false; // columns=all (CSV): every further column after Keyword,Count
    std::array<SMetricRange, kMetricCount> ranges;
};

// Reads q= (form-decoded), min= and max= (CountText.h), sort=rank|keyword|count|cpc|
// competition|kd|clicks|impressions|ctr|position, dir=asc|desc, page=N, the further columns'
// ranges (cpc_min=, cpc_max=, ...), and verbatim=1, questions=1, groups=1, related=1,
// columns=all of /search's query string. False with
// a reason for people on a malformed %-escape; a count it cannot use sets countProblem instead.
// Unknown sort or dir values, and a page that is not a number from 1, are the defaults. The
// term's own checks are the caller's.
bool ReadSearchQuery(const std::string& query, SSearchRequest& request, std::string& why);

// A term that finds nothing because of a misspelt word (CInventory::CorrectedTerm) gets the
// page of the corrected term, which says so and links to the term as typed (verbatim=1).
std::string SearchPage(CInventory& inventory, const SSearchRequest& request,
                       const CCodePage& codePage);

// UTF-8 with a byte order mark, "Keyword,Count", every match within the counts (up to
// kMaxCsvRows rows) in the page's order (rank order unless sort= says otherwise), RFC 4180
// quoting, CRLF line ends. columns=all appends every further column: CPC, its currency,
// competition and its index, KD, intent, clicks, impressions, CTR, position, one column of
// searches for each month any row has ("Searches 2026-01"), the source and when it came.
std::string SearchCsv(CInventory& inventory, const SSearchRequest& request);

// "keywords-coffee-shop.csv": the term's ASCII letters and digits in lower case, every other
// run of bytes one "-", so the name can carry neither a path nor a quote into the header.
std::string CsvFileName(const std::string& termUtf8);

// The download's Content-Disposition (RFC 6266): the ASCII name of CsvFileName(), and in
// filename* (RFC 5987) the same name with the term's non-ASCII characters too, percent-escaped
// UTF-8 ("keywords-caf%C3%A9-au-lait.csv"), for browsers that read it.
std::string CsvDisposition(const std::string& termUtf8);

} // namespace tarvelo
