// libFuzzer target: any bytes as a request target, answered by the service on a small real
// inventory (made once per process) in two code pages. Every answer has an expected status;
// pages fit the program's reply buffer; a redirect's location stays one clean header line; a
// suggestion page reads back through the program's own page scanner with as many rows as it
// has cells, best first, and for a term of plain words each row holds every word of it.
#include "FuzzCheck.h"

#include "lookup/Suggestions.h"
#include "service/src/http/Service.h"
#include "service/src/inventory/Import.h"
#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarvelo;
using tarvelo::fuzz::Require;

namespace {

constexpr char kSuggestionPath[] = "/d/searchinventory/suggestion/";
constexpr char kKeywordCellStart[] = "<font face=\"verdana,sans-serif\" size=1 color=#000000>";

// Keywords that reach every branch of a lookup: accents and plurals, "+", "#", "&" and "%",
// Greek (in UTF-8 only), long keywords crowding a page past its size bound, and Cyrillic
// keywords above them that Windows-1252 cannot write, enough to cut a lookup short.
std::string InventoryTsv() {
    std::string tsv = "Keyword\tCount\n";
    const char* const named[] = {"café au lait\t900",
                                 "cafe\t900",
                                 "crème brûlée\t40",
                                 "straße\t12",
                                 "strasse map\t12",
                                 "c++ tutorial\t300",
                                 "c# guide\t300",
                                 "a & b\t5",
                                 "men's shoes\t77",
                                 "mens shoes\t76",
                                 "berries\t30",
                                 "berry pie\t31",
                                 "100% cotton\t8",
                                 "new york\t5000",
                                 "new york city\t4999",
                                 "ελληνικά\t3",
                                 "w\t1",
                                 "w w\t0"};
    for (const char* row : named)
        tsv += std::string(row) + "\n";
    for (int i = 0; i < 240; ++i)
        tsv += "w long " + std::to_string(i) + " " + std::string(150, 'x') + "\t" +
               std::to_string(1000 - i / 3) + "\n";
    for (int i = 0; i < 420; ++i)
        tsv += "ж w " + std::to_string(i) + "\t" + std::to_string(100000 + i) + "\n";
    return tsv;
}

// The inventory in a scratch directory, removed when the process ends normally.
class CFixture {
public:
    CFixture() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvelo-fuzz-XXXXXX";
        Require(mkdtemp(pattern.data()) != nullptr, "a scratch directory");
        m_strDir = pattern;
        const std::string tsv = m_strDir + "/inventory.tsv";
        std::ofstream(tsv, std::ios::binary) << InventoryTsv();
        SImportOptions options;
        options.progress = SImportOptions::EProgress::Never;
        ImportFiles(Db(), {tsv}, options, nullptr);
        services.push_back(std::make_unique<CSuggestService>(Db(), CCodePage("1252")));
        services.push_back(std::make_unique<CSuggestService>(Db(), CCodePage("UTF-8")));
    }
    ~CFixture() {
        services.clear();
        std::system(("rm -rf '" + m_strDir + "'").c_str());
    }
    std::string Db() const { return m_strDir + "/inventory.db"; }

    std::vector<std::unique_ptr<CSuggestService>> services;

private:
    std::string m_strDir;
};

std::string Str(const CString& s) {
    return std::string(s.GetString(), s.GetLength());
}

bool IsDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Whether a term is plain words: no quote, "*", "-" or a capital OR that a search syntax
// could read as an operator.
bool IsPlainWords(const std::string& term) {
    if (term.find_first_of("\"*-") != std::string::npos)
        return false;
    const std::string spaced = " " + term + " ";
    for (const char* ws : {" OR ", "\tOR ", " OR\t", "\tOR\t"})
        if (spaced.find(ws) != std::string::npos)
            return false;
    return true;
}

// The term as the service reads it, in UTF-8; empty when it reads none.
std::string TermOf(const CSuggestService& service, const std::string& query) {
    std::string bytes, utf8;
    if (query.rfind("term=", 0) != 0 || !PercentDecode(query.substr(5), bytes))
        return std::string();
    const char* ws = " \t\n\v\f\r";
    const std::size_t first = bytes.find_first_not_of(ws);
    if (first == std::string::npos)
        return std::string();
    bytes = bytes.substr(first, bytes.find_last_not_of(ws) - first + 1);
    return service.CodePage().ToUtf8(bytes, utf8) ? utf8 : std::string();
}

void CheckSuggestionPage(const CSuggestService& service, const std::string& page,
                         const std::string& termUtf8) {
    auto record = std::make_unique<CLookupRecord>();
    ExtractSuggestions(CString(page.data(), static_cast<int>(page.size())), *record);
    const int rows = record->m_nResults;
    Require(rows >= 0 && static_cast<std::size_t>(rows) <= kMaxRows, "at most 200 rows");
    Require(Occurrences(page, kKeywordCellStart) == static_cast<std::size_t>(rows),
            "the program reads as many rows as the page has keyword cells");
    Require(IsDigits(Str(record->m_strSeedCount)), "the seed count is a number");
    Require(!Str(record->m_strSeedTerm).empty(), "the seed term is there");
    // No rows: none matched, or those that did were left out (the code page cannot write them).
    // Rows of a term that matched no other keyword may be its related keywords, which say so.
    const std::string many = rows == 1 ? " keyword," : " keywords,";
    const bool related =
        rows > 0 && page.find("No other keyword has every word of this term: " +
                              std::to_string(rows) + " related" + many) != std::string::npos;
    const bool noted =
        rows == 0 ? page.find("No other keyword") != std::string::npos ||
                        page.find(" left out: ") != std::string::npos
                  : related || page.find(std::to_string(rows) + many) != std::string::npos;
    Require(noted, "the note says how many rows the page has");
    // A term that found nothing may have been corrected: the rows are then those of the
    // corrected term, which the page's note names (its words hold no markup; "&" is escaped).
    std::string shown = termUtf8;
    const std::string named = "Showing keywords for <b>", typed = "</b> (you typed ";
    if (const std::size_t at = page.find(named); at != std::string::npos) {
        const std::size_t start = at + named.size(), end = page.find(typed, start);
        Require(end != std::string::npos, "the note of a correction names the corrected term");
        std::string corrected = page.substr(start, end - start);
        for (std::size_t amp = corrected.find("&amp;"); amp != std::string::npos;
             amp = corrected.find("&amp;", amp + 1))
            corrected.erase(amp + 1, 4);
        Require(service.CodePage().ToUtf8(corrected, shown) && !shown.empty(),
                "the corrected term is text in the page's code page");
    }
    const bool plain = IsPlainWords(termUtf8);
    const SSearchQuery search = ParseSearch(plain ? shown : "");
    long long previous = -1;
    for (int k = 0; k < rows; ++k) {
        const std::string count = Str(record->m_strCount[k]);
        Require(IsDigits(count) && count.size() < 19, "a row's count is a number");
        Require(previous < 0 || std::atoll(count.c_str()) <= previous, "rows come best first");
        previous = std::atoll(count.c_str());
        std::string keyword;
        Require(service.CodePage().ToUtf8(Str(record->m_strKeyword[k]), keyword),
                "a row's keyword is text in the page's code page");
        Require(!plain || related || Matches(search, KeywordWords(keyword)),
                "a row's keyword has every word of the term, or a close variant");
        Require(!plain || !related || !Matches(search, KeywordWords(keyword)),
                "a related keyword is none of those that have every word of the term");
    }
}

void CheckAnswer(CSuggestService& service, const std::string& target) {
    const SAnswer answer = service.Handle("GET", target);
    const int status = answer.status;
    Require(status == 200 || status == 303 || status == 400 || status == 404 || status == 414,
            "the status is 200, 303, 400, 404 or 414");
    Require(target.size() <= kMaxTargetBytes || status == 414, "an overlong target gets 414");
    const std::size_t mark = target.find('?');
    const std::string path = target.substr(0, mark);
    Require(!answer.body.empty(), "every answer has a body");
    // Downloads and search pages of many rows are for browsers; the rest is what the program
    // may read.
    Require(path.rfind("/search", 0) == 0 || answer.body.size() <= kMaxPageBytes,
            "a page fits the program's reply buffer");
    if (status == 303) {
        const std::string& location = answer.location;
        Require(location == "/" || location.rfind(std::string(kSuggestionPath) + "?term=", 0) == 0,
                "a redirect goes to the form or a suggestion page");
        for (const char ch : location)
            Require(static_cast<unsigned char>(ch) > 0x20 && ch != 0x7F,
                    "a location has no space or control byte");
    }
    if (status == 200 && (path == kSuggestionPath || path == "/d/searchinventory/suggestion")) {
        Require(answer.contentType == service.ContentType(), "the page declares the code page");
        CheckSuggestionPage(
            service, answer.body,
            TermOf(service, mark == std::string::npos ? "" : target.substr(mark + 1)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CFixture fixture;
    const std::string target(reinterpret_cast<const char*>(data), size);
    for (const auto& service : fixture.services)
        CheckAnswer(*service, target);
    return 0;
}
