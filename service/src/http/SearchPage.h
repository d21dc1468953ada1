#pragma once

// The search page for people (/search?q=TERM&min=N): how many keywords match the term (its
// search syntax included, SearchSyntax.h) with at least that count, the first of them, and a
// link to all of them as a CSV file (/search.csv with the same query).

#include "service/src/text/CodePage.h"
#include "service/src/inventory/Inventory.h"

#include <cstdint>
#include <string>

namespace tarvelo {

// The CSV file holds at most this many keywords; the page counts up to it.
constexpr std::size_t kMaxCsvRows = 100000;
// The page lists this many of them.
constexpr std::size_t kSearchPageRows = 200;

struct SSearchRequest {
    std::string termBytes; // as received, trimmed
    std::string termUtf8;  // what the pages show and look up
    std::int64_t minCount = 0;
    bool verbatim = false; // verbatim=1: the term as typed, never corrected
};

// Reads q= (form-decoded), min= (digits, empty for none) and verbatim=1 of /search's query string; false
// with a reason for people on a malformed one. The term's own checks are the caller's.
bool ReadSearchQuery(const std::string& query, SSearchRequest& request, std::string& why);

// A term that finds nothing because of a misspelt word (CInventory::CorrectedTerm) gets the
// page of the corrected term, which says so and links to the term as typed (verbatim=1).
std::string SearchPage(CInventory& inventory, const SSearchRequest& request,
                       const CCodePage& codePage);

// UTF-8 with a byte order mark, "Keyword,Count", every match in rank order (RFC 4180 quoting,
// CRLF line ends), up to kMaxCsvRows rows.
std::string SearchCsv(CInventory& inventory, const SSearchRequest& request);

// "keywords-coffee-shop.csv": the term's ASCII letters and digits in lower case, every other
// run of bytes one "-", so the name can carry neither a path nor a quote into the header.
std::string CsvFileName(const std::string& termUtf8);

// The download's Content-Disposition (RFC 6266): the ASCII name of CsvFileName(), and in
// filename* (RFC 5987) the same name with the term's non-ASCII characters too, percent-escaped
// UTF-8 ("keywords-caf%C3%A9-au-lait.csv"), for browsers that read it.
std::string CsvDisposition(const std::string& termUtf8);

} // namespace tarvelo
