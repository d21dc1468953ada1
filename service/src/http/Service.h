#pragma once

// The suggestion service without the network: request targets in, HTTP answers out.
//
//   GET /d/searchinventory/suggestion/?term=TERM   the suggestion page (the program's cell markers)
//   GET /                                          a search form
//   GET /search?q=TERM&min=N                       the search page: matches, counted
//   GET /search.csv?q=TERM&min=N                   every match as a CSV download
//   GET /help, /about                              the program's help page, the product page
//   /import, /imports (and their POSTs)            importing from the browser (ImportRoutes.h)
//   GET /status                                    plain text, one "name<TAB>value" line each:
//                                                  service, pid, inventory, keywords, codepage,
//                                                  token (required or none), allowed-hosts,
//                                                  imports-from-other-hosts (yes or no)
//                                                  (what `tarvelo-suggest status` shows); when
//                                                  the inventory cannot be read, 503 (gone) or
//                                                  500 with the same lines but keywords, and
//                                                  "problem", which says why
//
// The term is everything after "term=" in the raw target: percent-escapes are decoded, "+"
// stays "+", "&" and "#" stay themselves. Its bytes are in the service's code page, and the
// page is sent in the same code page, as are its error pages: the program reads them. A request
// with "X-Tarvelo-Codepage: N" (N as --codepage takes it) has its term read and its page (and
// error pages) written in code page N instead: a service in front of this one (--upstream), on
// a PC with another code page, asks so for its program.
//
// Every other page is for browsers and UTF-8 whatever the code page, errors included; the
// search page's words arrive as UTF-8 (or, from the search form of a page in the code page,
// in the code page: BrowserTermToUtf8()).

#include "service/src/http/Access.h"
#include "service/src/http/Request.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/InventoryChoice.h"
#include "service/src/text/CodePage.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvelo {

// The header that asks for the suggestion page in another code page (its value as --codepage
// takes it).
constexpr char kCodePageHeader[] = "X-Tarvelo-Codepage";

// Limits of a request (answers 414 beyond them).
constexpr std::size_t kMaxTargetBytes = 2048;
constexpr std::size_t kMaxTermBytes = 200;
// The program reads at most this much of a reply, and at most this many rows.
constexpr std::size_t kMaxPageBytes = 100000;
constexpr std::size_t kMaxRows = 200;

// The inventory's path names no file any more.
class CInventoryGone : public std::runtime_error {
public:
    CInventoryGone() : std::runtime_error("the inventory file is gone") {}
};

struct SAnswer {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string location;    // for a redirect
    std::string disposition; // Content-Disposition, for a download
};

struct SSuggestionRow {
    std::string keyword; // UTF-8
    std::string cell;    // in the page's code page
    std::int64_t count = 0;
};

struct SSuggestion {
    std::string termCell; // the seed term as the page spells it (code page bytes)
    std::string seedUtf8;
    bool seedFound = false;
    std::size_t leftOut = 0;    // matching keywords the code page cannot write, left out
    bool cutShort = false;      // the lookup stopped at kMaxRefused of them and turnedDown
    bool syntax = false;        // the term uses search operators (SearchSyntax.h)
    std::size_t turnedDown = 0; // candidates with the words of a phrase but not the phrase
    std::int64_t seedCount = 0;
    std::string corrected; // the term the rows are for when the one typed found nothing (UTF-8)
    bool related = false;  // the rows are keywords related to a term that matched no other one
    std::vector<SSuggestionRow> rows;
};

class CImportRoutes;

class CSuggestService {
public:
    // Serves dbPath; with movesTo (the user's own inventory while dbPath is the sample), that one
    // for good once it holds keywords (CServedInventory): every request looks first, as cheaply
    // as the check of the served file.
    CSuggestService(std::string dbPath, CCodePage codePage, std::string movesTo = "");
    ~CSuggestService();
    CSuggestService(const CSuggestService&) = delete;
    CSuggestService& operator=(const CSuggestService&) = delete;

    // The inventory served now. Reads no file.
    const std::string& ServedPath() const;

    // Never throws: a failure becomes an error answer. Switches to the user's inventory first
    // when it came (see the constructor).
    SAnswer Handle(const std::string& method, const std::string& target);
    // The same for a request with its headers and, for a POST, its form (Request.h).
    SAnswer Handle(const SHttpRequest& request);
    // For a POST, before its body is read: true with the answer when it is refused whatever
    // the body holds (a page that takes no POST, a request from another site).
    bool AnswerBeforeBody(const SHttpRequest& request, SAnswer& answer) const;
    // Where a POST's uploaded files are written while they are imported; "" when none are
    // taken (the sample is served for good).
    std::string UploadFolder() const;
    // The token the forms of the pages that change the inventory carry (PostGuard.h).
    const std::string& PostToken() const;
    // The size limit of one uploaded file, for the pages' words.
    void SetUploadFileLimit(const std::string& limit);
    // Who may use it (Access.h); before serving. The status page tells them.
    void SetAccessRules(SAccessRules rules) { m_access = std::move(rules); }
    const SAccessRules& AccessRules() const { return m_access; }

    // The rows of one lookup. termBytes is in the code page. Throws CInventoryError.
    SSuggestion Suggest(CInventory& inventory, const std::string& termBytes,
                        const std::string& termUtf8) const;
    // The same for a page in another code page.
    SSuggestion Suggest(CInventory& inventory, const std::string& termBytes,
                        const std::string& termUtf8, const CCodePage& page) const;
    // For a term that matched no other keyword: its related keywords (Related.h), highest count
    // first, so that the table is not empty.
    void AddRelatedRows(CInventory& inventory, const std::string& termUtf8, SSuggestion& suggestion,
                        const CCodePage& page) const;

    // The page for a suggestion; drops rows from the end (of suggestion.rows too) until the
    // page fits in kMaxPageBytes.
    std::string RenderPage(SSuggestion& suggestion) const;
    std::string RenderPage(SSuggestion& suggestion, const CCodePage& page) const;

    const CCodePage& CodePage() const { return m_codePage; }
    std::string ContentType() const;

    // The error page of an answer in the code page, as the suggestion page's.
    SAnswer ErrorAnswer(int status, const std::string& why) const;
    SAnswer ErrorAnswer(int status, const std::string& why, const CCodePage& page) const;
    // The error page of an answer to target: in the code page for the suggestion page, else
    // UTF-8. For errors the HTTP library finds itself, too.
    SAnswer ErrorAnswerFor(const std::string& target, int status, const std::string& why) const;
    // The same for a request that may ask for the suggestion page in another code page.
    SAnswer ErrorAnswerFor(const SHttpRequest& request, int status, const std::string& why) const;

private:
    // Puts a match among the rows when the page can hold it.
    bool AcceptRow(const SMatch& match, SSuggestion& suggestion, std::size_t& unsafe,
                   const CCodePage& page) const;
    // codePage: the request's X-Tarvelo-Codepage, "" for the service's own.
    SAnswer HandleSuggestion(const std::string& query, const std::string& codePage) const;
    SAnswer HandleSearch(const std::string& query, bool csv) const;
    SAnswer HandleStatus() const;
    // Trims the term and checks its bytes as every page takes them; false with the status and
    // the reason.
    static bool CheckTermBytes(std::string& term, int& status, std::string& why);
    // CheckTermBytes() and the term in the code page, for the suggestion page; false with the
    // error answer.
    bool CheckTerm(std::string& term, std::string& utf8, SAnswer& error,
                   const CCodePage& page) const;
    // The search page's term as UTF-8: it is when it is valid UTF-8, else it is read in the code
    // page (the search form of the suggestion page and of its error pages sends it so); false
    // when it is neither.
    bool BrowserTermToUtf8(const std::string& term, std::string& utf8) const;
    // This thread's connection to the inventory served now, or to the one at path.
    CInventory& ThreadInventory() const;
    CInventory& InventoryAt(const std::string& path) const;

    std::string m_strDbPath;
    CCodePage m_codePage;
    CServedInventory m_served;
    std::unique_ptr<CImportRoutes> m_imports;
    SAccessRules m_access;
};

// True for the path of the suggestion page, the page the program reads.
bool IsSuggestionPath(const std::string& path);

// Percent-decoding of a raw target's part; false on a malformed escape. "+" stays "+".
bool PercentDecode(const std::string& in, std::string& out);
// The form decoding of /search: "+" is a space, then percent-escapes.
bool FormDecode(const std::string& in, std::string& out);
// Every byte but letters, digits and "-._~" as %XX.
std::string PercentEncode(const std::string& bytes);
// A suggestion target for a term (code page bytes): every byte but letters, digits and
// "-._~" escaped, so spaces become %20.
std::string SuggestionTarget(const std::string& termBytes);

} // namespace tarvelo
