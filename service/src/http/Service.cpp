#include "service/src/http/Service.h"

#include "service/src/http/ImportRoutes.h"
#include "service/src/http/Pages.h"
#include "service/src/http/SearchPage.h"
#include "service/src/inventory/InventoryChoice.h"
#include "service/src/inventory/OpenInventory.h"
#include "service/src/inventory/Related.h"
#include "service/src/platform/Platform.h"
#include "service/src/text/Hex.h"
#include "service/src/text/KeywordCheck.h"
#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace tarvelo {
namespace {

constexpr const char kSuggestionPath[] = "/d/searchinventory/suggestion/";

// The cell markers the program reads the page by. A cell's text follows its start marker directly.
constexpr const char kSeedCellStart[] =
    "<td><font face=\"verdana,sans-serif\" size=2 color=E8E8E8>&nbsp;";
constexpr const char kKeywordCellStart[] =
    "<font face=\"verdana,sans-serif\" size=1 color=#000000>";
constexpr const char kCountCellStart[] = "<td><font face=\"verdana,sans-serif\" size=1>&nbsp;";

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool HasControlByte(const std::string& s) {
    for (const char ch : s)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return true;
    return false;
}

// Letters, digits and the bytes of extraSafe stay as they are, every other byte becomes %XX.
std::string PercentEncodeWith(const std::string& bytes, const char* extraSafe) {
    std::string out;
    for (const char ch : bytes) {
        const unsigned char b = ch;
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            std::char_traits<char>::find(extraSafe, std::char_traits<char>::length(extraSafe),
                                         ch)) {
            out += ch;
        } else {
            out += PercentEscape(b);
        }
    }
    return out;
}

// The suggestion page's target for a term.
std::string SuggestionTargetWith(const std::string& termBytes, const char* extraSafe) {
    return std::string(kSuggestionPath) + "?term=" + PercentEncodeWith(termBytes, extraSafe);
}

// A link to a keyword's own page: ASCII only, escapes for what an attribute or a URL cannot
// carry; "+" is sent raw, as the program does.
std::string KeywordHref(const std::string& cell) {
    return SuggestionTargetWith(cell, "-._~!$()*+,;=:@/'");
}

const std::string kBrowserContentType = std::string("text/html; charset=") + kBrowserCharset;

std::string TrimAscii(const std::string& s) {
    const char* ws = " \t\n\v\f\r";
    const std::size_t first = s.find_first_not_of(ws);
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

// Says in the log that lookups stopped before their rows were complete: the first time, then
// every 1000th time, so that a client repeating such a term cannot flood the log.
void LogCutShort(const std::string& termUtf8) {
    static std::atomic<std::uint64_t> times{0};
    const std::uint64_t n = times++;
    if (n % 1000 == 0)
        std::cerr << "tarvelo-suggest: the lookup of \"" << termUtf8 << "\" stopped after "
                  << kMaxRefused
                  << " matching keywords it had to leave out (the code page cannot write them, "
                     "or the term's phrases turn them down), so its page may lack "
                     "rows ranked below them (lookups cut short so far: "
                  << n + 1 << ")\n";
}

// Says in the log that a keyword of the inventory was left out of a page because its cell would
// hold markup or a control byte, which no import stores: the file was written by other means.
// The first time, then every 1000th.
void LogUnsafeCell(const std::string& keywordUtf8) {
    static std::atomic<std::uint64_t> times{0};
    const std::uint64_t n = times++;
    if (n % 1000 != 0)
        return;
    std::cerr << "tarvelo-suggest: left the keyword \"" << Printable(keywordUtf8)
              << "\" out of a suggestion page: it holds \"<\", \">\" or a control byte, which "
                 "no import stores, so the inventory was written by other means (keywords left "
                 "out so far: "
              << n + 1 << ")\n";
}

// What a page says of the keywords it could not show: they exist, and how many were seen.
std::string LeftOutNote(const SSuggestion& suggestion, const std::string& codePage) {
    const std::size_t n = suggestion.leftOut;
    std::string note = std::to_string(n) + (n == 1 ? " keyword" : " keywords") +
                       " with every word of this term " + (n == 1 ? "was" : "were") +
                       " left out: this page's code page (" + codePage + ") cannot show " +
                       (n == 1 ? "it." : "them.");
    if (suggestion.cutShort && suggestion.turnedDown == 0)
        note += " The lookup stopped after " + std::to_string(n) +
                " of them, so more keywords may have these words.";
    return note;
}

SAnswer BrowserErrorAnswer(int status, const std::string& why) {
    SAnswer answer;
    answer.status = status;
    answer.contentType = kBrowserContentType;
    answer.body = BrowserErrorPage(status, why);
    return answer;
}

// The code page a request asks the suggestion page in (kCodePageHeader): none when it asks for
// none (page stays empty); false when it names one the service does not serve.
bool AskedCodePage(const std::string& name, std::unique_ptr<CCodePage>& page) {
    if (name.empty())
        return true;
    try {
        page = std::make_unique<CCodePage>(CCodePage::ForPages(name));
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// The status page's lines on who may use the service.
std::string AccessLines(const SAccessRules& access) {
    std::string hosts;
    for (const SAllowedHost& host : access.hosts)
        hosts += (hosts.empty() ? "" : " ") + AllowedHostText(host);
    return std::string("token\t") + (access.token.empty() ? "none" : "required") +
           "\nallowed-hosts\t" + hosts + "\nimports-from-other-hosts\t" +
           (access.importsFromOtherHosts ? "yes" : "no") + "\n";
}

} // namespace

bool IsSuggestionPath(const std::string& path) {
    return path == kSuggestionPath || path == "/d/searchinventory/suggestion";
}

bool PercentDecode(const std::string& in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size())
            return false;
        const int high = HexValue(in[i + 1]), low = HexValue(in[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool FormDecode(const std::string& in, std::string& out) {
    std::string spaced = in;
    for (char& ch : spaced)
        if (ch == '+')
            ch = ' ';
    return PercentDecode(spaced, out);
}

std::string PercentEncode(const std::string& bytes) {
    return PercentEncodeWith(bytes, "-._~");
}

std::string SuggestionTarget(const std::string& termBytes) {
    return SuggestionTargetWith(termBytes, "-._~");
}

CSuggestService::CSuggestService(std::string dbPath, CCodePage codePage, std::string movesTo)
    : m_strDbPath(dbPath), m_codePage(std::move(codePage)),
      m_served({dbPath, movesTo}),
      m_imports(std::make_unique<CImportRoutes>(std::move(dbPath), std::move(movesTo),
                                                m_codePage.Label())) {}

CSuggestService::~CSuggestService() = default;

std::string CSuggestService::UploadFolder() const {
    return m_imports->UploadFolder();
}

const std::string& CSuggestService::PostToken() const {
    return m_imports->Token();
}

void CSuggestService::SetUploadFileLimit(const std::string& limit) {
    m_imports->SetFileLimit(limit);
}

bool CSuggestService::AnswerBeforeBody(const SHttpRequest& request, SAnswer& answer) const {
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (!CImportRoutes::IsPostPath(path)) {
        answer = ErrorAnswerFor(request.target, 405,
                                "Only GET (and HEAD) requests are answered here.");
        return true;
    }
    return m_imports->RefuseByHeaders(request, answer);
}

const std::string& CSuggestService::ServedPath() const {
    return m_served.Path();
}

std::string CSuggestService::ContentType() const {
    return "text/html; charset=" + m_codePage.Label();
}

CInventory& CSuggestService::ThreadInventory() const {
    return InventoryAt(ServedPath());
}

CInventory& CSuggestService::InventoryAt(const std::string& path) const {
    // One read-only connection per server thread; SQLite connections are not shared. Before
    // each lookup the path must still name the file the connection reads: when another file
    // was moved over it, every thread opens the new one; when it is gone, nothing is served
    // from the old one.
    //
    // An import that writes the inventory in place keeps its identity. One that puts a new file
    // there may do so while a thread opens the path: the open is tried again on the new file,
    // and while the new file cannot be opened for a moment (being moved in, locked), the file
    // this thread read so far answers: every page comes from the old or the new inventory.
    thread_local std::map<std::string, std::unique_ptr<CInventory>> inventories;
    if (path != m_strDbPath)
        inventories.erase(m_strDbPath);
    auto& slot = inventories[path];
    // A database server's inventory is always the one its URL names: the connection stays, and
    // makes itself again when the server was lost (CInventoryUnreachable until it is back).
    if (IsServerInventory(path)) {
        if (!slot)
            slot = OpenInventory(path, CInventory::EMode::ReadOnly);
        return *slot;
    }
    SFileIdentity now;
    if (!FileIdentityOf(path, now)) {
        slot.reset();
        throw CInventoryGone();
    }
    if (slot && slot->Identity() == now)
        return *slot;
    constexpr int kOpenAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            slot = std::make_unique<CInventory>(path, CInventory::EMode::ReadOnly);
            return *slot;
        } catch (const CInventoryError& error) {
            if ((error.SqliteCode() & 0xFF) != SQLITE_BUSY)
                throw;
            if (slot)
                return *slot;
            if (attempt == kOpenAttempts)
                throw;
        }
    }
}

SAnswer CSuggestService::ErrorAnswer(int status, const std::string& why) const {
    return ErrorAnswer(status, why, m_codePage);
}

SAnswer CSuggestService::ErrorAnswer(int status, const std::string& why,
                                     const CCodePage& page) const {
    SAnswer answer;
    answer.status = status;
    answer.contentType = "text/html; charset=" + page.Label();
    answer.body = ErrorPage(status, why, page.Label());
    return answer;
}

SAnswer CSuggestService::ErrorAnswerFor(const std::string& target, int status,
                                        const std::string& why) const {
    return IsSuggestionPath(target.substr(0, target.find('?'))) ? ErrorAnswer(status, why)
                                                                 : BrowserErrorAnswer(status, why);
}

SAnswer CSuggestService::ErrorAnswerFor(const SHttpRequest& request, int status,
                                        const std::string& why) const {
    // A code page the service does not serve is said by the page itself, once it is asked.
    std::unique_ptr<CCodePage> asked;
    if (IsSuggestionPath(request.target.substr(0, request.target.find('?'))) &&
        AskedCodePage(request.codePage, asked) && asked)
        return ErrorAnswer(status, why, *asked);
    return ErrorAnswerFor(request.target, status, why);
}

SAnswer CSuggestService::Handle(const std::string& method, const std::string& target) {
    SHttpRequest request;
    request.method = method;
    request.target = target;
    return Handle(request);
}

SAnswer CSuggestService::Handle(const SHttpRequest& request) {
    const std::string& method = request.method;
    const std::string& target = request.target;
    // Every answer but the suggestion page's is for browsers, errors included: UTF-8.
    const auto error = [&](int status, const std::string& why) {
        return ErrorAnswerFor(request, status, why);
    };
    try {
        m_served.FollowTheUsersInventory();
        const bool post = method == "POST" &&
                          CImportRoutes::IsPostPath(target.substr(0, target.find('?')));
        if (method != "GET" && method != "HEAD" && !post)
            return error(405, "Only GET (and HEAD) requests are answered here.");
        if (target.size() > kMaxTargetBytes)
            return error(414, "The request target is longer than " +
                                  std::to_string(kMaxTargetBytes) + " bytes.");
        if (HasControlByte(target))
            return error(400, "The request target holds a control byte (a byte below 32, "
                              "or 127), raw or escaped.");
        const std::size_t mark = target.find('?');
        const std::string path = target.substr(0, mark);
        const std::string query =
            mark == std::string::npos ? std::string() : target.substr(mark + 1);
        if (IsSuggestionPath(path))
            return HandleSuggestion(query, request.codePage);
        if (path == "/search" || path == "/search.csv")
            return HandleSearch(query, path == "/search.csv");
        if (path == "/status")
            return HandleStatus();
        if (SAnswer imported; m_imports->Handle(request, path, query, imported))
            return imported;
        SAnswer answer;
        answer.contentType = kBrowserContentType;
        if (path == "/") {
            answer.body = IndexPage();
        } else if (path == "/help" || path == "/help/") {
            answer.body = HelpPage();
        } else if (path == "/about" || path == "/about/") {
            answer.body = AboutPage();
        } else {
            return error(404, "There is no page here. The suggestion pages are at " +
                                  std::string(kSuggestionPath) + "?term=KEYWORD.");
        }
        return answer;
    } catch (const CInventoryGone&) {
        return error(503, "The inventory is not there any more (moved or removed); the "
                          "service answers again once an inventory is back in its place.");
    } catch (const CInventoryUnreachable& failure) {
        std::cerr << "tarvelo-suggest: a request failed: " << failure.what() << "\n";
        return error(503, "The database server that keeps the inventory cannot be reached; the "
                          "service answers again once it is back.");
    } catch (const std::exception& failure) {
        // The details (with the file's path) are for the service's log, not for the page.
        std::cerr << "tarvelo-suggest: a request failed: " << failure.what() << "\n";
        return error(500, "The inventory could not be read; the service's log says why.");
    }
}

SAnswer CSuggestService::HandleStatus() const {
    // One snapshot: the path is chosen once and the count read from that same file, so a switch
    // from the sample to the user's inventory meanwhile cannot pair one's path with the other's
    // count. A page that cannot read its inventory still names the service (clients tell it
    // from another program by its first line) and says what its problem is.
    const std::string path = ServedPath();
    SAnswer answer;
    answer.contentType = "text/plain; charset=utf-8";
    std::string keywords, problem;
    try {
        const SStats stats = InventoryAt(path).Stats();
        keywords = "keywords\t" + std::to_string(stats.keywords) + "\n";
        if (!stats.languages.empty())
            keywords += "languages\t" + stats.languages + "\n";
    } catch (const CInventoryGone&) {
        answer.status = 503;
        problem = "the inventory file is gone (moved or removed); pages answer 503 until one is "
                  "back in its place";
    } catch (const CInventoryUnreachable& error) {
        answer.status = 503;
        problem = std::string("the inventory's database server cannot be reached (") +
                  error.what() + "); pages answer 503 until it is back";
    } catch (const std::exception& error) {
        answer.status = 500;
        problem = std::string("the inventory cannot be read: ") + error.what();
        std::cerr << "tarvelo-suggest: the status page cannot read the inventory: " << error.what()
                  << "\n";
    }
    for (char& ch : problem)
        if (ch == '\n' || ch == '\r' || ch == '\t')
            ch = ' ';
    answer.body = "service\ttarvelo-suggest\npid\t" + std::to_string(platform::ProcessId()) +
                  "\ninventory\t" + ShownInventory(path) + "\n" + keywords + "codepage\t" +
                  m_codePage.Label() + "\n" + AccessLines(m_access) +
                  (problem.empty() ? "" : "problem\t" + problem + "\n");
    return answer;
}

SAnswer CSuggestService::HandleSearch(const std::string& query, bool csv) const {
    SSearchRequest request;
    std::string why;
    if (!ReadSearchQuery(query, request, why))
        return BrowserErrorAnswer(400, why);
    std::string term = TrimAscii(request.termBytes);
    if (term.empty()) {
        SAnswer answer;
        answer.status = 303;
        answer.contentType = kBrowserContentType;
        answer.location = "/";
        answer.body = "<!DOCTYPE html><title>See other</title><a href=\"/\">/</a>";
        return answer;
    }
    int status = 0;
    if (!CheckTermBytes(term, status, why))
        return BrowserErrorAnswer(status, why);
    if (!BrowserTermToUtf8(term, request.termUtf8))
        return BrowserErrorAnswer(400, "The search words are not valid UTF-8 (nor text in the "
                                       "code page " +
                                           m_codePage.Label() +
                                           "). The forms of these pages send UTF-8; in a URL "
                                           "typed by hand, escape the bytes of its UTF-8 (caf\xC3"
                                           "\xA9 is caf%C3%A9).");
    request.termBytes = term;
    SAnswer answer;
    // The download has no form to show a count's problem in: its link never carries one.
    if (csv && !request.countProblem.empty())
        return BrowserErrorAnswer(400, request.countProblem);
    if (csv) {
        answer.contentType = "text/csv; charset=utf-8";
        answer.disposition = CsvDisposition(request.termUtf8);
        answer.body = SearchCsv(ThreadInventory(), request);
    } else {
        answer.contentType = kBrowserContentType;
        answer.body = SearchPage(ThreadInventory(), request, m_codePage);
    }
    return answer;
}

bool CSuggestService::BrowserTermToUtf8(const std::string& term, std::string& utf8) const {
    // Browsers send UTF-8 from the pages for browsers. The suggestion page and its error pages
    // keep the code page, and so does the search form on them: a term that is not UTF-8 but is
    // text in the code page came from there. (Text in a single-byte code page is hardly ever
    // valid UTF-8 by chance: it would need each byte from 0xC2 on to be followed by the right
    // number of bytes from 0x80 to 0xBF.)
    if (IsValidUtf8(term)) {
        utf8 = term;
        return true;
    }
    return m_codePage.ToUtf8(term, utf8);
}

bool CSuggestService::CheckTermBytes(std::string& term, int& status, std::string& why) {
    status = 400;
    if (HasControlByte(term)) {
        why = "The term holds a control byte (tab, line break or another byte below 32, or "
              "127); keywords never do.";
        return false;
    }
    term = TrimAscii(term);
    if (term.empty()) {
        why = "No term: the term is empty.";
        return false;
    }
    if (term.size() > kMaxTermBytes) {
        status = 414;
        why = "The term is longer than " + std::to_string(kMaxTermBytes) +
              " bytes; no keyword is.";
        return false;
    }
    if (term.find_first_of("<>") != std::string::npos) {
        why = "The term holds \"<\" or \">\"; no keyword can (they cannot travel in the page).";
        return false;
    }
    return true;
}

bool CSuggestService::CheckTerm(std::string& term, std::string& utf8, SAnswer& error,
                                const CCodePage& page) const {
    int status = 0;
    std::string why;
    if (!CheckTermBytes(term, status, why)) {
        error = ErrorAnswer(status, why, page);
        return false;
    }
    if (!page.ToUtf8(term, utf8)) {
        error = ErrorAnswer(
            400, "The term is not valid text in the code page " + page.Label() + ".", page);
        return false;
    }
    return true;
}

SAnswer CSuggestService::HandleSuggestion(const std::string& query,
                                          const std::string& codePage) const {
    std::unique_ptr<CCodePage> asked;
    if (!AskedCodePage(codePage, asked))
        return ErrorAnswer(400, "The request asks for the page in the code page \"" +
                                    Printable(codePage) +
                                    "\" (X-Tarvelo-Codepage), which is none the service serves.");
    const CCodePage& page = asked ? *asked : m_codePage;
    if (query.rfind("term=", 0) != 0)
        return ErrorAnswer(400, "No term: the request must end in ?term=KEYWORD.", page);
    std::string term;
    if (!PercentDecode(query.substr(5), term))
        return ErrorAnswer(400,
                           "The term holds a malformed %-escape: \"%\" must be followed by "
                           "two hexadecimal digits (a space is %20).",
                           page);
    std::string utf8;
    SAnswer bad;
    if (!CheckTerm(term, utf8, bad, page))
        return bad;
    SSuggestion suggestion = Suggest(ThreadInventory(), term, utf8, page);
    if (suggestion.cutShort)
        LogCutShort(utf8);
    SAnswer answer;
    answer.contentType = "text/html; charset=" + page.Label();
    answer.body = RenderPage(suggestion, page);
    return answer;
}

// The page's cells are written as they are, for the program's scanner: a keyword whose cell
// would hold markup is left out whatever the inventory holds (and counts with the refused ones,
// so that a file full of them still bounds the lookup).
bool CSuggestService::AcceptRow(const SMatch& match, SSuggestion& suggestion, std::size_t& unsafe,
                                const CCodePage& page) const {
    std::string cell;
    if (!page.FromUtf8(match.keyword, cell))
        return false;
    if (HoldsMarkupOrControl(cell)) {
        LogUnsafeCell(match.keyword);
        ++unsafe;
        return false;
    }
    suggestion.rows.push_back({match.keyword, cell, match.count});
    return true;
}

void CSuggestService::AddRelatedRows(CInventory& inventory, const std::string& termUtf8,
                                     SSuggestion& suggestion, const CCodePage& page) const {
    std::size_t unsafe = 0;
    for (const SRelatedKeyword& related :
         CloselyRelated(inventory.RelatedKeywords(termUtf8, kMaxRows)))
        AcceptRow({related.keyword, related.count}, suggestion, unsafe, page);
    // The program shows its table by count, so the page lists them by count too, in the
    // inventory's rank order (ties by keyword).
    std::sort(suggestion.rows.begin(), suggestion.rows.end(),
              [](const SSuggestionRow& a, const SSuggestionRow& b) {
                  return a.count != b.count ? a.count > b.count : a.keyword < b.keyword;
              });
    suggestion.related = !suggestion.rows.empty();
}

SSuggestion CSuggestService::Suggest(CInventory& inventory, const std::string& termBytes,
                                     const std::string& termUtf8) const {
    return Suggest(inventory, termBytes, termUtf8, m_codePage);
}

SSuggestion CSuggestService::Suggest(CInventory& inventory, const std::string& termBytes,
                                     const std::string& termUtf8, const CCodePage& page) const {
    SSuggestion suggestion;
    std::size_t unsafe = 0;
    const SLookup lookup = inventory.Lookup(termUtf8, kMaxRows, [&](const SMatch& match) {
        return AcceptRow(match, suggestion, unsafe, page);
    });
    suggestion.leftOut = lookup.refused - unsafe;
    suggestion.cutShort = lookup.cutShort;
    suggestion.syntax = lookup.hasOperators;
    if (!suggestion.syntax && lookup.rows.empty() && lookup.refused == 0 && !lookup.cutShort &&
        lookup.corrected.empty())
        AddRelatedRows(inventory, termUtf8, suggestion, page);
    suggestion.turnedDown = lookup.turnedDown;
    suggestion.corrected = lookup.corrected;
    // The term cell, too: a seed keyword that would put markup there is taken as not found, so
    // the cell holds the term as received, which CheckTerm() has checked.
    suggestion.seedFound = lookup.seedFound;
    if (lookup.seedFound && page.FromUtf8(lookup.seed.keyword, suggestion.termCell) &&
        HoldsMarkupOrControl(suggestion.termCell)) {
        LogUnsafeCell(lookup.seed.keyword);
        suggestion.seedFound = false;
    }
    suggestion.seedCount = suggestion.seedFound ? lookup.seed.count : 0;
    suggestion.seedUtf8 = suggestion.seedFound ? lookup.seed.keyword : termUtf8;
    if (!suggestion.seedFound || !page.FromUtf8(lookup.seed.keyword, suggestion.termCell))
        suggestion.termCell = termBytes;
    return suggestion;
}

std::string CSuggestService::RenderPage(SSuggestion& suggestion) const {
    return RenderPage(suggestion, m_codePage);
}

std::string CSuggestService::RenderPage(SSuggestion& suggestion, const CCodePage& page) const {
    const std::string term = EscapeHtml(suggestion.termCell);
    std::string head;
    head.reserve(4096);
    head += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"" + page.Label() +
            "\">\n<title>" + term + " - Tarvelo keyword suggestions</title>\n" + PageStyle() +
            "</head>\n<body>\n" + PageNavigation() +
            "<form action=\"/search\" method=\"get\"><input name=\"q\" size=\"40\" value=\"" +
            term +
            "\"> <input type=\"submit\" value=\"Search\"></form>\n"
            "<h1>Keywords with &ldquo;" +
            term +
            "&rdquo;</h1>\n"
            "<table class=\"seed\">\n<tr><th>Count</th><th>Your keyword</th></tr>\n<tr>";
    head += kSeedCellStart + std::to_string(suggestion.seedCount) + "</td>";
    // The program reads the term cell up to "</a></td>"; the </a> closes nothing here.
    head += kSeedCellStart + suggestion.termCell + "</a></td></tr>\n</table>\n";
    head += "<table class=\"rows\">\n<tr><th>#</th><th>Similar keyword</th><th>Count</th></tr>\n";

    // The program shows the rows, a browser this note too.
    std::string spelling, corrected;
    if (!suggestion.corrected.empty() && page.FromUtf8(suggestion.corrected, corrected))
        spelling = "Showing keywords for <b>" + EscapeHtml(corrected) + "</b> (you typed " + term +
                   "). ";
    std::string body;
    std::size_t kept = 0;
    const auto footerFor = [&](std::size_t rows) {
        std::string footer = "</table>\n<p class=\"note\">" + spelling;
        const bool phrasesCut = suggestion.cutShort && suggestion.turnedDown > 0;
        if (rows > 0 && suggestion.related)
            footer += "No other keyword has every word of this term: " + std::to_string(rows) +
                      (rows == 1 ? " related keyword" : " related keywords") +
                      ", highest count first (see <a href=\"/help#related\">related "
                      "keywords</a>).";
        else if (rows > 0)
            footer += std::to_string(rows) + (rows == 1 ? " keyword" : " keywords") +
                      ", highest count first.";
        else if (suggestion.leftOut == 0 && phrasesCut)
            footer += "No other keyword found.";
        else if (suggestion.leftOut == 0)
            footer += suggestion.syntax
                          ? "No other keyword in the inventory matches this term."
                          : "No other keyword in the inventory has every word of this term.";
        if (suggestion.leftOut > 0)
            footer += (rows > 0 ? " " : "") + LeftOutNote(suggestion, page.Label());
        if (phrasesCut)
            footer += " The lookup stopped after " + std::to_string(kMaxRefused) +
                      " keywords it had to leave out (" + std::to_string(suggestion.turnedDown) +
                      " with the words of a phrase, but not the phrase), so keywords ranked "
                      "below them may be missing.";
        footer += std::string(" Counts are as the inventory has them; see <a href=\"/help#counts\">"
                              "what they mean</a>.</p>\n</body>\n</html>\n");
        return footer;
    };
    for (const SSuggestionRow& row : suggestion.rows) {
        std::string line = "<tr><td class=\"n\">" + std::to_string(kept + 1) +
                           "</td><td><a href=\"" + KeywordHref(row.cell) + "\">" +
                           kKeywordCellStart + row.cell + "</a></td>" + kCountCellStart +
                           std::to_string(row.count) + "</td></tr>\n";
        if (head.size() + body.size() + line.size() + footerFor(kept + 1).size() > kMaxPageBytes)
            break;
        body += line;
        ++kept;
    }
    suggestion.rows.resize(kept);
    return head + body + footerFor(kept);
}

} // namespace tarvelo
