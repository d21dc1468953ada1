// The pages for browsers (/, /search, /search.csv, /help, /about, /status and their error
// pages) are UTF-8 whatever code page the service is served in, show and find keywords of every
// script, and read the search words as UTF-8; the suggestion page, which the program reads,
// stays in the code page byte for byte.

#include "TestSupport.h"

#include "service/src/http/Service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// Latin, Cyrillic and Greek keywords; Windows-1252 writes only the Latin ones.
const Rows kRows = {{"coffee", 500},
                    {"\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5 coffee", 400},          // кофе coffee
                    {"\xCE\xBA\xCE\xB1\xCF\x86\xCE\xAD\xCF\x82 coffee", 300},  // καφές coffee
                    {"caf\xC3\xA9 coffee", 200},                               // café coffee
                    {"coffee shop", 100},
                    {"\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD", 90},          // диван
                    // диван угловой
                    {"\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD "
                     "\xD1\x83\xD0\xB3\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xB9",
                     80},
                    {"\xCE\xBA\xCE\xB1\xCE\xBD\xCE\xB1\xCF\x80\xCE\xAD\xCF\x82", 70}}; // καναπές

const std::string kSuggestion = "/d/searchinventory/suggestion/?term=";

std::string Before(const std::string& file) {
    std::ifstream in(std::string(TARVELO_PAGES_BEFORE_UTF8) + "/" + file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The CSV's lines after the byte order mark.
std::vector<std::string> CsvLines(const std::string& csv) {
    std::vector<std::string> lines;
    for (std::size_t at = 3, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(csv.substr(at, end - at));
    return lines;
}

} // namespace

TEST(BrowserPages, AreUtf8WhateverTheCodePageButTheSuggestionPageIsNot) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kRows);
    const std::string html = "text/html; charset=";
    const struct {
        const char* method;
        std::string target;
        int status;
        std::string contentType; // "" for the code page's
        bool hasForm;
    } cases[] = {
        {"GET", "/", 200, html + "utf-8", true},
        {"GET", "/help", 200, html + "utf-8", false},
        {"GET", "/about/", 200, html + "utf-8", false},
        {"GET", "/search?q=coffee", 200, html + "utf-8", true},
        {"GET", "/search?q=", 303, html + "utf-8", false},
        {"GET", "/search?q=%3Cb%3E", 400, html + "utf-8", true},
        {"GET", "/search.csv?q=coffee&min=x", 400, html + "utf-8", true},
        {"GET", "/search?q=" + std::string(201, 'a'), 414, html + "utf-8", true},
        {"POST", "/search?q=coffee", 405, html + "utf-8", true},
        {"GET", "/search.csv?q=coffee", 200, "text/csv; charset=utf-8", false},
        {"GET", "/status", 200, "text/plain; charset=utf-8", false},
        {"GET", "/nothing-here", 404, html + "utf-8", true},
        {"GET", kSuggestion + "coffee", 200, "", true},
        {"GET", kSuggestion, 400, "", true},
        {"GET", kSuggestion + "%3Cb%3E", 400, "", true},
        {"POST", kSuggestion + "coffee", 405, "", true},
        {"GET", "/d/searchinventory/suggestion?term=" + std::string(201, 'a'), 414, "", true},
    };
    for (const char* codePage : {"1252", "1251", "UTF-8"}) {
        CSuggestService service(db, CCodePage(codePage));
        const std::string label = service.CodePage().Label();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(codePage) + " " + c.method + " " + c.target.substr(0, 60));
            const SAnswer answer = service.Handle(c.method, c.target);
            EXPECT_EQ(answer.status, c.status);
            const bool ofProgram = c.contentType.empty();
            EXPECT_EQ(answer.contentType, ofProgram ? service.ContentType() : c.contentType);
            if (answer.contentType.rfind(html, 0) == 0 && c.status != 303) {
                EXPECT_TRUE(Has(answer.body, "<meta charset=\"" +
                                                 (ofProgram ? label : std::string("utf-8")) +
                                                 "\">"));
            }
            if (c.hasForm) {
                EXPECT_EQ(Has(answer.body, "method=\"get\" accept-charset=\"utf-8\">"),
                          !ofProgram);
            }
        }
    }
}

// A server in Windows-1252 shows and downloads every keyword, whatever its script, and finds
// them by terms typed in any script; its suggestion pages are what they were.
TEST(BrowserPages, EveryScriptOnAServiceInWindows1252) {
    CScratch scratch;
    CSuggestService service(MakeInventory(scratch, kRows), CCodePage("1252"));
    const std::string sofa = "\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD"; // диван
    const struct {
        std::string query;
        std::string howMany;
        std::vector<std::string> keywords; // in rank order, in both the page and the CSV
    } cases[] = {
        {"q=coffee",
         "5 keywords match.",
         {"coffee", "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5 coffee",
          "\xCE\xBA\xCE\xB1\xCF\x86\xCE\xAD\xCF\x82 coffee", "caf\xC3\xA9 coffee", "coffee shop"}},
        {"q=%D0%B4%D0%B8%D0%B2%D0%B0%D0%BD",
         "2 keywords match.",
         {sofa, sofa + " \xD1\x83\xD0\xB3\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xB9"}},
        {"q=%D0%94%D0%98%D0%92%D0%90%D0%9D+-%D1%83%D0%B3%D0%BB%D0%BE%D0%B2%D0%BE%D0%B9",
         "1 keyword matches.",
         {sofa}}, // ДИВАН -угловой
        {"q=%CE%BA%CE%B1%CE%BD%CE%B1%CF%80%CE%AD%CF%82",
         "1 keyword matches.",
         {"\xCE\xBA\xCE\xB1\xCE\xBD\xCE\xB1\xCF\x80\xCE\xAD\xCF\x82"}},
        {"q=%CE%BA%CE%B1%CF%86%CE%AD%CF%82+coffee&min=300",
         "1 keyword matches with a count of at least 300.",
         {"\xCE\xBA\xCE\xB1\xCF\x86\xCE\xAD\xCF\x82 coffee"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const SAnswer page = service.Handle("GET", "/search?" + c.query);
        ASSERT_EQ(page.status, 200) << page.body;
        EXPECT_TRUE(Has(page.body, c.howMany));
        std::size_t at = page.body.find("<table");
        for (const std::string& keyword : c.keywords) {
            at = page.body.find(keyword + "</", at);
            EXPECT_NE(at, std::string::npos) << keyword;
        }
        std::vector<std::string> lines = {"Keyword,Count"};
        for (const std::string& keyword : c.keywords)
            for (const auto& [stored, count] : kRows)
                if (stored == keyword)
                    lines.push_back(keyword + "," + std::to_string(count));
        EXPECT_EQ(CsvLines(service.Handle("GET", "/search.csv?" + c.query).body), lines);
    }
    const std::pair<std::string, std::string> suggestionPages[] = {
        {"coffee", "coffee.html"}, {"caf%E9", "cafe.html"}, {"%3Cb%3E", "bad-term.html"}};
    for (const auto& [term, file] : suggestionPages)
        EXPECT_EQ(service.Handle("GET", kSuggestion + term).body, Before(file)) << term;
}

// A URL typed by hand in UTF-8 shows its text: the term on the page, in the form and in the
// link to the download, and a link to a keyword's suggestion page in the code page.
TEST(BrowserPages, ATypedUtf8UrlShowsItsText) {
    CScratch scratch;
    CSuggestService service(MakeInventory(scratch, kRows), CCodePage("1252"));
    const std::string page = service.Handle("GET", "/search?q=caf%C3%A9").body;
    for (const std::string& part :
         {std::string("<title>caf\xC3\xA9 - Tarvelo keyword search</title>"),
          std::string("value=\"caf\xC3\xA9\""), std::string("&ldquo;caf\xC3\xA9&rdquo;"),
          std::string("<a href=\"/search.csv?q=caf%C3%A9\" download>"),
          std::string("<a href=\"/d/searchinventory/suggestion/?term=caf%E9%20coffee\">"
                      "caf\xC3\xA9 coffee</a>")})
        EXPECT_TRUE(Has(page, part)) << part;
    EXPECT_FALSE(Has(page, "caf\xC3\x83\xC2\xA9")) << "no UTF-8 read as Windows-1252";
}

// Search words that are not UTF-8 are read in the code page when they are text there (the form
// of a suggestion page sends them so); else they get 400, in UTF-8, saying so.
TEST(BrowserPages, SearchWordsThatAreNotUtf8) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kRows);
    const struct {
        const char* codePage;
        std::string target;
        int status;
        std::string shown; // on the page, or in the CSV
    } cases[] = {
        {"1252", "/search?q=caf%E9", 200, "value=\"caf\xC3\xA9\""},
        {"1252", "/search?q=caf%E9", 200, "<a href=\"/search.csv?q=caf%C3%A9\" download>"},
        {"1251", "/search?q=%E4%E8%E2%E0%ED", 200, "2 keywords match."},
        {"1251", "/search.csv?q=%E4%E8%E2%E0%ED", 200,
         "\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD,90"},
        {"1252", "/search?q=%81", 400, "not valid UTF-8 (nor text in the code page windows-1252)"},
        {"1252", "/search.csv?q=coffee%9D", 400, "not valid UTF-8"},
        {"UTF-8", "/search?q=caf%E9", 400, "escape the bytes of its UTF-8 (caf\xC3\xA9 is caf%C3%A9)"},
        {"UTF-8", "/search.csv?q=%C3%28", 400, "not valid UTF-8"},
        {"UTF-8", "/search?q=%C0%AF", 400, "not valid UTF-8"}, // an overlong "/"
        {"UTF-8", "/search?q=%ED%A0%80", 400, "not valid UTF-8"}, // a surrogate
        {"UTF-8", "/search?q=caf%C3%A9", 200, "1 keyword matches."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.target);
        CSuggestService service(db, CCodePage(c.codePage));
        const SAnswer answer = service.Handle("GET", c.target);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(Has(answer.body, c.shown)) << answer.body;
        if (c.status != 200) {
            EXPECT_EQ(answer.contentType, "text/html; charset=utf-8");
        }
    }
}

// The download's file name carries the term in UTF-8 beside its ASCII fallback.
TEST(BrowserPages, CsvFileNameCarriesTheTermInUtf8) {
    std::string thirtyD;
    for (int i = 0; i < 30; ++i)
        thirtyD += "%D0%B4";
    const std::pair<std::string, std::string> cases[] = {
        {"coffee", "filename=\"keywords-coffee.csv\"; filename*=UTF-8''keywords-coffee.csv"},
        {"Caf%C3%A9+au+lait",
         "filename=\"keywords-caf-au-lait.csv\"; "
         "filename*=UTF-8''keywords-caf%C3%A9-au-lait.csv"},
        {"%D0%B4%D0%B8%D0%B2%D0%B0%D0%BD+-%22x%22",
         "filename=\"keywords-x.csv\"; "
         "filename*=UTF-8''keywords-%D0%B4%D0%B8%D0%B2%D0%B0%D0%BD-x.csv"},
        {"%CE%BA%CE%B1%CE%BD%CE%B1%CF%80%CE%AD%CF%82",
         "filename=\"keywords.csv\"; "
         "filename*=UTF-8''keywords-%CE%BA%CE%B1%CE%BD%CE%B1%CF%80%CE%AD%CF%82.csv"},
        {"..%2F..%2F%D0%B4%22%3B+x%3D%22%5C",
         "filename=\"keywords-x.csv\"; filename*=UTF-8''keywords-%D0%B4-x.csv"},
        // 60 bytes at most, cut between characters: "a" and 30 of the 40 two-byte "д".
        {"a" + thirtyD + thirtyD.substr(0, 60),
         "filename=\"keywords-a.csv\"; filename*=UTF-8''keywords-a" + thirtyD + ".csv"},
    };
    CScratch scratch;
    CSuggestService service(MakeInventory(scratch, kRows), CCodePage("1252"));
    for (const auto& [term, name] : cases) {
        SCOPED_TRACE(term);
        const SAnswer answer = service.Handle("GET", "/search.csv?q=" + term);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.disposition, "attachment; " + name);
    }
}
