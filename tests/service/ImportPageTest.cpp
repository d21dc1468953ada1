// Importing from the browser through the real server: who may post, the upload limits, real
// multipart uploads of exports and what they leave behind, and the pages of the imports.

#include "TestSupport.h"

#include "service/src/http/ImportJob.h"
#include "service/src/http/ImportPages.h"
#include "service/src/http/PostGuard.h"
#include "service/src/http/Server.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// Runs the real HTTP server on a thread of its own from construction to destruction, so that a
// test talks to it over a loopback socket like a browser. Token() and Origin() give what a form on
// the service's own pages would send. The std::thread member rules out copies and the declared
// destructor rules out an implicit move, which matters because the thread keeps a pointer to this
// object.
class CRunningServer {
public:
    explicit CRunningServer(const std::string& db, const SUploadLimits& limits = {})
        : m_service(db, CCodePage("1252")), m_server(m_service, 4) {
        // The limits go in before Bind and Run, so no request can be handled under others.
        m_server.SetUploadLimits(limits);
        // Port 0 lets the system pick a free port, so tests running side by side do not clash. The
        // port returned here is the one that Port() and Origin() report.
        m_nPort = m_server.Bind("127.0.0.1", 0);
        m_thread = std::thread([this] { m_server.Run(); });
        // The constructor returns once the other thread has the server running, so a test can post
        // at once and the destructor's Stop() meets a running server.
        while (!m_server.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CRunningServer() {
        // Stop comes before join, since the thread ends when Run returns. Join must come before
        // the members are destroyed: Run still uses m_server, and destroying a joinable
        // std::thread terminates the program.
        m_server.Stop();
        m_thread.join();
    }
    int Port() const { return m_nPort; }
    std::string Token() const { return m_service.PostToken(); }
    // The port is part of an origin: the same address with another port is refused with 403, so
    // this must name the port really bound.
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }

private:
    // Declared before m_server, which is built from it: members are built in this order and
    // destroyed in reverse, so the service outlives the server.
    CSuggestService m_service;
    CHttpServer m_server;
    int m_nPort = 0;
    std::thread m_thread;
};

// The service's log lines while it lives.
class CLogCapture {
public:
    // rdbuf puts the new buffer in and returns the old one, which m_old keeps. m_lines must be
    // declared before m_old, because it has to exist when this initializer runs.
    CLogCapture() : m_old(std::clog.rdbuf(m_lines.rdbuf())) {}
    // Puts the old buffer back while m_lines still exists; otherwise std::clog would go on writing
    // into a destroyed buffer.
    ~CLogCapture() { std::clog.rdbuf(m_old); }
    std::string Lines() const { return m_lines.str(); }

private:
    std::ostringstream m_lines;
    std::streambuf* m_old;
};

// Sends the bytes on a new loopback connection; the whole answer, once the server closes it.
std::string Exchange(int port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If the server sends nothing for twenty seconds without closing, recv fails and the loop
    // below ends, so a hanging answer becomes a failed check instead of a stuck test.
    timeval timeout{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // A failed connection gives an empty answer, which Status() turns into 0.
        close(fd);
        return std::string();
    }
    // The server may answer and close before it has read everything, as with a refused upload.
    // MSG_NOSIGNAL makes send fail then, where a SIGPIPE would end the whole test program.
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, n);
    close(fd);
    return answer;
}

// The status code of a raw answer. In "HTTP/1.1 200 OK" the first nine characters are "HTTP/1.1 ",
// so atoi starts at "200" and stops at the space. Anything that does not begin as an HTTP answer,
// the empty string included, gives 0, which no test expects.
int Status(const std::string& answer) {
    return answer.compare(0, 5, "HTTP/") == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// What follows the first blank line. The four characters skipped are the two line ends, and later
// blank lines stay in the body. Without a blank line the result is empty, so checks for a text in
// it fail.
std::string Body(const std::string& answer) {
    const std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One part of a multipart form, either a plain field or a file; an empty fileName decides which.
struct SPart {
    std::string name, fileName, bytes; // no fileName: a plain field
};

// Must not occur in the bytes of a part, or the part would end there. SPost announces the same
// boundary in its content type, so the two have to change together.
const char kBoundary[] = "----tarvelo-test-boundary-7MA4YWxkTrZu0gW";

// Builds a multipart/form-data body with the parts in the order given, which is the order the
// server reads them in. Names and file names go between the quotes unescaped, so they must hold no
// quotes or line breaks. With no parts the body is the closing delimiter alone.
std::string Multipart(const std::vector<SPart>& parts) {
    std::string body;
    for (const SPart& part : parts) {
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" +
                part.name + "\"";
        if (!part.fileName.empty())
            body += "; filename=\"" + part.fileName + "\"\r\nContent-Type: text/csv";
        // The empty line ends the part's headers. The line end after the bytes belongs to the next
        // delimiter, so the server does not count it as part of the file.
        body += "\r\n\r\n" + part.bytes + "\r\n";
    }
    return body + "--" + kBoundary + "--\r\n";
}

// The parts of a POST that the tests vary. The defaults suit a multipart upload; a test sets the
// origin or referer and the body, and the host with the server's port.
struct SPost {
    std::string host = "127.0.0.1";
    std::string origin, referer; // none when empty
    std::string contentType = std::string("multipart/form-data; boundary=") + kBoundary;
    std::string body;
    std::string contentLength; // the body's own when empty
};

// Writes the request out by hand, so that a test can send headers a browser would not, such as a
// foreign Origin or a wrong length. "Connection: close" is needed because Exchange reads until the
// server closes the connection.
std::string Post(int port, const std::string& path, const SPost& post) {
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + post.host + "\r\n";
    if (!post.origin.empty())
        request += "Origin: " + post.origin + "\r\n";
    if (!post.referer.empty())
        request += "Referer: " + post.referer + "\r\n";
    // A given contentLength goes out as it stands, whatever the body's size, so a huge upload can
    // be announced without sending it.
    request += "Content-Type: " + post.contentType + "\r\nContent-Length: " +
               (post.contentLength.empty() ? std::to_string(post.body.size())
                                           : post.contentLength) +
               "\r\nConnection: close\r\n\r\n" + post.body;
    return Exchange(port, request);
}

// The target goes into the request line as it is, so spaces and other special characters in it
// must already be encoded.
std::string Get(int port, const std::string& target) {
    return Exchange(port, "GET " + target +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// A Keyword Planner download: UTF-16 with its two title lines.
std::string KeywordPlannerExport() {
    // The literal is UTF-8 and Utf16le converts it; the three escaped bytes are the en dash in the
    // range "1K – 10K". One keyword has a range and the other a plain number with an empty last
    // cell, so both forms pass through the upload.
    return Utf16le("Keyword Stats 2026-12-01 at 10_00_00\r\n"
                   "All locations\r\n"
                   "Keyword\tCurrency\tAvg. monthly searches\tThree month change\r\n"
                   "espresso grinder\tEUR\t1K \xE2\x80\x93 10K\t0%\r\n"
                   "espresso beans\tEUR\t590\t\r\n");
}

std::string SemrushExport() {
    // Begins with a UTF-8 byte order mark, which must not become part of the first column's name.
    // The quoted cells "2,400" and "0.1,0.2" hold commas that must not split them, and "latte art"
    // has an empty trend.
    return "\xEF\xBB\xBF"
           "Keyword,Intent,Volume,Trend,Keyword Difficulty,CPC (USD)\n"
           "espresso machine,commercial,\"2,400\",\"0.1,0.2\",40,1.2\n"
           "latte art,informational,880,,10,0\n";
}

// What the inventory holds before each test's uploads. The tests compare the number of stored rows
// with this size, so the uploads they count must not use these two keywords.
const Rows kStart = {{"coffee", 500}, {"coffee shop", 100}};

// The uploads folder beside the inventory, polled until it is gone: the last holder of the
// files lets them go once the answer is sent.
bool UploadsGone(const CScratch& scratch) {
    // The deadline uses the steady clock, so a change of the system time neither shortens nor
    // prolongs the wait. A folder that was never made counts as gone at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists(scratch.Path("uploads"))) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string ImportBody(const CRunningServer& server, const std::vector<SPart>& files,
                       const std::vector<SPart>& more = {}) {
    // The token goes first, then the plain fields, then the files, so the server knows the token
    // and the column numbers before any file's bytes arrive.
    std::vector<SPart> parts = {{"token", "", server.Token()}};
    parts.insert(parts.end(), more.begin(), more.end());
    parts.insert(parts.end(), files.begin(), files.end());
    return Multipart(parts);
}

} // namespace

// Each case changes one thing in a post that would otherwise be accepted and expects a refusal
// with nothing stored. At the end the unchanged post goes in, which shows that the refusals came
// from the changes.
TEST(ImportPage, RefusesPostsThatDoNotComeFromItsOwnPages) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kStart);
    CRunningServer server(db);
    const std::string own = server.Origin();
    const std::vector<SPart> file = {{"files", "more.csv", "Keyword,Volume\nlatte,90\n"}};
    const std::string good = ImportBody(server, file);
    const std::string noToken = Multipart(file);
    // As many characters as the real token, so the refusal has to come from comparing the content
    // and not the length.
    const std::string wrongToken =
        Multipart({{"token", "", std::string(server.Token().size(), '0')}, file[0]});
    const std::string shortToken =
        Multipart({{"token", "", server.Token().substr(0, 10)}, file[0]});
    const struct {
        const char* what;
        std::string host, origin, referer, body;
        int status;
        std::string logged; // the origin the log names, for a refusal
    } cases[] = {
        {"another site's page", "127.0.0.1", "http://evil.example", "", good, 403,
         "from origin http://evil.example"},
        {"another port of this computer", "127.0.0.1", "http://127.0.0.1:1", "", good, 403,
         "from origin http://127.0.0.1:1"},
        {"an opaque origin", "127.0.0.1", "null", "", good, 403, "from origin null"},
        {"neither Origin nor Referer", "127.0.0.1", "", "", good, 403, "from origin none"},
        {"a Referer of another site", "127.0.0.1", "", "http://evil.example/import", good, 403,
         "from origin http://evil.example"},
        {"no token", "127.0.0.1", own, "", noToken, 403, "from origin " + own},
        {"a wrong token", "127.0.0.1", own, "", wrongToken, 403, "from origin " + own},
        {"the token's beginning", "127.0.0.1", own, "", shortToken, 403, "from origin " + own},
        {"a host not this computer", "evil.example", "http://evil.example", "", good, 421, ""},
    };
    for (const auto& c : cases) {
        SPost post;
        // The table cannot know the port, so the loop adds it to the loopback host. A foreign host
        // goes out as written and gets 421 rather than 403.
        post.host = c.host == "127.0.0.1" ? "127.0.0.1:" + std::to_string(server.Port()) : c.host;
        post.origin = c.origin;
        post.referer = c.referer;
        post.body = c.body;
        // A new capture for each case, so that a line logged for an earlier one cannot satisfy
        // this one's check.
        CLogCapture log;
        const std::string answer = Post(server.Port(), "/import", post);
        EXPECT_EQ(Status(answer), c.status) << c.what;
        EXPECT_TRUE(Has(Body(answer), "<p")) << c.what << ": a page in words";
        if (!c.logged.empty()) {
            EXPECT_TRUE(Has(log.Lines(), "refused an import " + c.logged))
                << c.what << "\n" << log.Lines();
        }
        EXPECT_EQ(StoredRows(db).size(), kStart.size()) << c.what << ": nothing imported";
    }
    EXPECT_TRUE(UploadsGone(scratch));
    // The same form from the service's own page goes in, by its Origin or, without one, by a
    // Referer of the page.
    for (const bool byReferer : {false, true}) {
        SPost post;
        post.host = "127.0.0.1:" + std::to_string(server.Port());
        (byReferer ? post.referer : post.origin) = own + (byReferer ? "/import" : "");
        post.body = good;
        EXPECT_EQ(Status(Post(server.Port(), "/import", post)), 200) << byReferer;
    }
    // Both accepted posts carry the same keyword, "latte", so the second one updates it: 2 rows at
    // the start and 1 new make 3.
    EXPECT_EQ(StoredRows(db).size(), kStart.size() + 1);
}

// A server listening on every address passes requests for other hosts on; the service itself
// takes a POST only for this computer.
TEST(ImportPage, TheServiceTakesAPostOnlyForALoopbackHost) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kStart);
    const std::string file = scratch.Write("more.csv", "Keyword,Volume\nlatte,90\n");
    // No server here: Handle is called directly, so the 403 expected below is the service's own
    // refusal and not the 421 the server gives for a foreign host.
    CSuggestService service(db, CCodePage("1252"));
    for (const char* host : {"evil.example", "192.168.1.5:8631", "", "127.0.0.1:8631"}) {
        SHttpRequest request;
        request.method = "POST";
        request.target = "/import";
        request.host = host;
        // The origin agrees with the host and the token is right, which leaves the host as the one
        // reason to refuse.
        request.origin = std::string("http://") + host;
        request.fields["token"] = service.PostToken();
        request.files = {{"files", "more.csv", file, 20}};
        const int expected = std::string(host) == "127.0.0.1:8631" ? 200 : 403;
        EXPECT_EQ(service.Handle(request).status, expected) << host;
    }
    // Of the four requests only the loopback one stores its keyword, so one row is added.
    EXPECT_EQ(StoredRows(db).size(), kStart.size() + 1);
}

TEST(ImportPage, TokensAreRandomAndComparedWhole) {
    const std::string token = NewPostToken();
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(token, NewPostToken());
    // Besides the equal pair, these are strings one character too short or too long, and strings
    // of the right length. The last differs in its final character alone: it becomes "b" if it was
    // "a" and "a" otherwise, so it can never equal the token.
    const struct {
        std::string given;
        bool same;
    } cases[] = {
        {token, true},
        {"", false},
        {token.substr(0, 63), false},
        {token + "0", false},
        {std::string(64, '0'), false},
        {token.substr(0, 63) + (token[63] == 'a' ? "b" : "a"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameToken(c.given, token), c.same) << c.given;
}

TEST(ImportPage, UploadsBeyondTheLimitsAreRefusedWithNothingImported) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kStart);
    // Small limits keep the uploads small. The big file comes to just over 1,500 bytes, above the
    // 1,000 for a file, yet the whole body stays below the 4,000 for a request, so the first two
    // cases meet the file limit and not the other.
    SUploadLimits limits;
    limits.perFile = 1000;
    limits.perRequest = 4000;
    CRunningServer server(db, limits);
    std::string big = "Keyword,Volume\n";
    for (int i = 0; big.size() <= 1500; ++i)
        big += "keyword number " + std::to_string(i) + "," + std::to_string(i + 1) + "\n";
    const struct {
        const char* what;
        std::vector<SPart> files;
        std::string contentLength;
        std::string says;
    } cases[] = {
        {"one file too large", {{"files", "big.csv", big}}, "", "big.csv is larger than 1,000 bytes"},
        {"a small file, then one too large",
         {{"files", "small.csv", "Keyword,Volume\nlatte,90\n"}, {"files", "big.csv", big}},
         "",
         "big.csv is larger than 1,000 bytes"},
        {"a body announced beyond the request's limit", {}, "1000000000000",
         "larger than 4,000 bytes"},
    };
    for (const auto& c : cases) {
        SPost post;
        post.host = "127.0.0.1:" + std::to_string(server.Port());
        post.origin = server.Origin();
        // With an announced length no body is sent at all. The server has to refuse on the header
        // alone; if it waited for the bytes, Exchange would time out and the status would be 0.
        post.body = c.contentLength.empty() ? ImportBody(server, c.files) : std::string();
        post.contentLength = c.contentLength;
        const std::string answer = Post(server.Port(), "/import", post);
        EXPECT_EQ(Status(answer), 413) << c.what;
        EXPECT_TRUE(Has(Body(answer), c.says)) << c.what << "\n" << Body(answer);
        EXPECT_TRUE(Has(Body(answer), "nothing was imported")) << c.what;
        // In the second case a valid file came before the large one, and its keyword must not be
        // stored either: one refused file refuses the whole upload.
        EXPECT_EQ(StoredRows(db).size(), kStart.size()) << c.what;
        EXPECT_TRUE(UploadsGone(scratch)) << c.what;
    }
}

TEST(ImportPage, UploadsAKeywordPlannerAndASemrushExportThenSearchFindsThem) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kStart);
    CRunningServer server(db);
    SPost post;
    post.host = "127.0.0.1:" + std::to_string(server.Port());
    post.origin = server.Origin();
    post.body = ImportBody(server,
                           {{"files", "Keyword Stats 2026-12-01.csv", KeywordPlannerExport()},
                            {"files", "semrush-us.csv", SemrushExport()}},
                           {{"note", "", "searches a month"}});
    CLogCapture log;
    const std::string answer = Post(server.Port(), "/import", post);
    // ASSERT, because after a failed upload the checks below would only add noise; the page
    // printed here says why it failed.
    ASSERT_EQ(Status(answer), 200) << Body(answer);
    const std::string page = Body(answer);
    for (const char* part : {"<pre>Keyword Stats 2026-12-01.csv: Google Keyword Planner",
                             "semrush-us.csv: Semrush", "4 keywords new",
                             "href=\"/imports\">Imports</a>", "Search these keywords"})
        EXPECT_TRUE(Has(page, part)) << part << "\n" << page;
    // Two keywords from each export make four, and none of them is in the starting inventory, so
    // none counts as updated.
    EXPECT_TRUE(Has(log.Lines(), "imported 2 files into " + db + ": 4 keywords (4 new, 0 updated)"))
        << log.Lines();
    // The inventory names the files as the user knows them, not by their temporary paths.
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    std::vector<std::string> names;
    for (const SImportLogEntry& entry : inventory.Stats().imports)
        names.push_back(entry.file);
    EXPECT_NE(std::find(names.begin(), names.end(), "Keyword Stats 2026-12-01.csv"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "semrush-us.csv"), names.end());
    // The three keywords come from both files, so one search shows that both imports reached the
    // same inventory.
    const std::string search = Body(Get(server.Port(), "/search?q=espresso"));
    for (const char* keyword : {"espresso machine", "espresso grinder", "espresso beans"})
        EXPECT_TRUE(Has(search, keyword)) << keyword;
    EXPECT_TRUE(UploadsGone(scratch));
}

// The column numbers of the form take the columns of a file whose header no tool writes; an
// export's further columns come through the upload to the search page.
TEST(ImportPage, ColumnNumbersAndFurtherColumnsComeThroughTheUpload) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kStart);
    CRunningServer server(db);
    SPost post;
    post.host = "127.0.0.1:" + std::to_string(server.Port());
    post.origin = server.Origin();
    // Columns count from 1: in "id;Begriff;Anzahl" column 2 holds the keywords and column 3 the
    // counts. The two data rows add two keywords.
    post.body = ImportBody(server, {{"files", "own-list.csv", "id;Begriff;Anzahl\n"
                                                              "1;milchkaffee;320\n"
                                                              "2;kaffee kaufen;210\n"}},
                           {{"keyword-column", "", "2"}, {"count-column", "", "3"}});
    std::string answer = Post(server.Port(), "/import", post);
    ASSERT_EQ(Status(answer), 200) << Body(answer);
    EXPECT_EQ(StoredRows(db).size(), kStart.size() + 2) << Body(answer);

    post.body = ImportBody(server, {{"files", "semrush-us.csv", SemrushExport()}});
    answer = Post(server.Port(), "/import", post);
    ASSERT_EQ(Status(answer), 200) << Body(answer);
    const std::string search = Body(Get(server.Port(), "/search?q=espresso"));
    // The cell "1.2" under "CPC (USD)" shows up as "1.20 USD": the currency comes from the header
    // and the amount gets two decimals.
    for (const char* part : {">CPC<", ">KD<", "1.20 USD", "semrush-us.csv"})
        EXPECT_TRUE(Has(search, part)) << part << "\n" << search;
}

TEST(ImportPage, AFileThatCannotBeImportedImportsNothingAndSaysWhyByItsName) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kStart);
    CRunningServer server(db);
    // In the first two cases a good file is sent along with what is wrong, so the unchanged row
    // count shows that an import is stored whole or not at all. In the third the body holds
    // nothing but the token.
    const struct {
        const char* what;
        std::vector<SPart> files, fields;
        int status;
        std::string says;
    } cases[] = {
        {"a file without a header row",
         {{"files", "good.csv", "Keyword,Volume\nlatte,90\n"},
          {"files", "notes.txt", "just some words\nand more words\n"}},
         {},
         400,
         "notes.txt"},
        {"a column number that is none", {{"files", "good.csv", "Keyword,Volume\nlatte,90\n"}},
         {{"keyword-column", "", "first"}}, 400, "The keyword column must be a number"},
        {"no file", {}, {}, 400, "No file was chosen"},
    };
    for (const auto& c : cases) {
        SPost post;
        post.host = "127.0.0.1:" + std::to_string(server.Port());
        post.origin = server.Origin();
        post.body = ImportBody(server, c.files, c.fields);
        CLogCapture log;
        const std::string answer = Post(server.Port(), "/import", post);
        EXPECT_EQ(Status(answer), c.status) << c.what;
        EXPECT_TRUE(Has(Body(answer), "Nothing was imported")) << c.what;
        EXPECT_TRUE(Has(Body(answer), c.says)) << c.what << "\n" << Body(answer);
        // The files are kept in the uploads folder while they are read, so an error passed on
        // unchanged could show that path instead of the name the user chose.
        EXPECT_FALSE(Has(Body(answer), "/uploads/")) << c.what << ": no temporary path shown";
        EXPECT_TRUE(Has(log.Lines(), "import")) << c.what;
        EXPECT_EQ(StoredRows(db).size(), kStart.size()) << c.what;
        EXPECT_TRUE(UploadsGone(scratch)) << c.what;
    }
}

TEST(ImportPage, AnImportAskedForAsAJobIsPolledToItsReport) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kStart);
    CRunningServer server(db);
    SPost post;
    post.host = "127.0.0.1:" + std::to_string(server.Port());
    post.origin = server.Origin();
    // The field "answer" with the value "job" makes the server answer at once with the job's id in
    // JSON; the report comes later through /import/progress.
    post.body = ImportBody(server, {{"files", "semrush-us.csv", SemrushExport()}},
                           {{"answer", "", "job"}});
    const std::string started = Body(Post(server.Port(), "/import", post));
    const std::size_t at = started.find("{\"job\":\"");
    ASSERT_EQ(at, 0u) << started;
    // The opening {"job":" is 8 characters long, so the id starts at 8 and runs to the next quote.
    // For {"job":"ab12"} that quote is at 12, and 12 - 8 = 4 characters give ab12.
    const std::string id = started.substr(8, started.find('"', 8) - 8);
    std::string state;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The assignment inside the condition keeps the latest answer, so the checks below see the
    // finished state or, after twenty seconds, print how far the job had come.
    while (!Has(state = Body(Get(server.Port(), "/import/progress?job=" + id)), "\"done\":true") &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The status of the import itself, carried inside the JSON; it is separate from the HTTP
    // status of the progress request.
    EXPECT_TRUE(Has(state, "\"status\":200")) << state;
    EXPECT_TRUE(Has(state, "semrush-us.csv: Semrush")) << state;
    EXPECT_EQ(Status(Get(server.Port(), "/import/progress?job=0123")), 404);
    EXPECT_TRUE(Has(Body(Get(server.Port(), "/search?q=latte")), "latte art"));
    EXPECT_TRUE(UploadsGone(scratch));
}

// One change at a time: while a job runs, another is turned down, on its own thread or here.
TEST(ImportPage, OneJobRunsAtATime) {
    CJobRunner jobs;
    // Keeps the first job waiting until the test lets it go, so the attempts below surely meet a
    // busy runner without relying on timing. The future is shared because a lambda can copy it,
    // which a plain std::future does not allow.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::string first;
    ASSERT_TRUE(jobs.Start(
        [released](CProgress& progress, std::string& html) {
            progress.Show("reading", 1, 2);
            released.wait();
            html = "first done";
            return 200;
        },
        first));
    std::string second;
    int status = 0;
    std::string html;
    EXPECT_FALSE(jobs.Start([](CProgress&, std::string&) { return 200; }, second));
    EXPECT_FALSE(jobs.RunHere([](CProgress&, std::string&) { return 200; }, status, html));
    SJobState state;
    EXPECT_FALSE(jobs.State("another", state));
    // Has to come before Wait: the job waits for this value and Wait waits for the job, so the
    // other way round neither would ever end.
    release.set_value();
    ASSERT_TRUE(jobs.Wait(first, state));
    EXPECT_TRUE(state.done);
    EXPECT_EQ(state.html, "first done");
    // Once Wait has returned, the runner takes work again. RunHere passes on the job's return
    // value as the status and the text it wrote as the page.
    EXPECT_TRUE(jobs.RunHere(
        [](CProgress&, std::string& page) {
            page = "second done";
            return 201;
        },
        status, html));
    EXPECT_EQ(status, 201);
    EXPECT_EQ(html, "second done");
}

TEST(ImportPage, TheImportsPageShowsEachImportWithItsForgetForm) {
    // The pages are built from records made by hand, without a server or an inventory, so every
    // text expected below can be traced to a field set here. The note has angle brackets to show
    // that it is escaped.
    SImportRecord planner;
    planner.id = 7;
    planner.importedAt = "2026-12-19 14:05:00";
    planner.note = "searches <a month>";
    planner.files = {{1, "Keyword Stats.csv", "Google Keyword Planner", "Germany, Austria", "de",
                      "", "EUR", 120},
                     {2, "semrush-us.csv", "Semrush", "", "en", "us", "USD", 80}};
    planner.added = 1234;
    planner.updated = 56;
    planner.keywords = 1100;
    SImportRecord before;
    before.id = 1;
    // Marks the record of keywords stored before imports were recorded. Its row says so in place
    // of a time and gets no Forget button.
    before.before = true;
    before.files = {{3, "old.tsv", "plain TSV", "", "", "", "", 10}};
    const std::string page = ImportsPage({planner, before}, "TOKEN", "/home/u/inventory.db");
    for (const char* part :
         {"<td>2026-12-19 14:05:00</td>", "Keyword Stats.csv (Google Keyword Planner, Germany, "
                                          "Austria)",
          "semrush-us.csv (Semrush, us)", "searches &lt;a month&gt;", "<td class=\"n\">1,234</td>",
          "<td class=\"n\">56</td>", "<td class=\"n\">1,100</td>",
          "action=\"/imports/forget\"><input type=\"hidden\" name=\"token\" value=\"TOKEN\">"
          "<input type=\"hidden\" name=\"id\" value=\"7\">",
          "before imports were recorded", "action=\"/imports/start-over\"",
          "/home/u/inventory.db"})
        EXPECT_TRUE(Has(page, part)) << part;
    // The keywords from before the sources were kept cannot be taken back one import at a time.
    EXPECT_FALSE(Has(page, "value=\"1\"><input type=\"submit\" value=\"Forget\""));
    EXPECT_TRUE(Has(ImportsPage({}, "TOKEN", "/x.db"), "No imports kept yet."));

    const std::string confirm = ForgetConfirmPage(7, &planner, "TOKEN");
    for (const char* part : {"2026-12-19 14:05:00", "Keyword Stats.csv", "1,234 keywords new",
                             "name=\"confirm\" value=\"yes\"", "value=\"TOKEN\""})
        EXPECT_TRUE(Has(confirm, part)) << part;
    const std::string startOver = StartOverConfirmPage(1234567, "/home/u/inventory.db", "TOKEN");
    for (const char* part : {"1,234,567 keywords", "/home/u/inventory.db", "<code>/home/u</code>",
                             "name=\"confirm\" value=\"yes\""})
        EXPECT_TRUE(Has(startOver, part)) << part;
    SForgetResult forgotten;
    // 1000 and 1 cover both the thousands separator and the singular: "1,000 keywords" but "1
    // keyword has".
    forgotten.removed = 1000;
    forgotten.restored = 1;
    forgotten.keywordsAfter = 2;
    EXPECT_TRUE(Has(ForgetDonePage(forgotten), "1,000 keywords only it held left the inventory; "
                                                "1 keyword has an earlier import's count again"));
    SStartOverResult startedOver{"/home/u/inventory-2026-12-19.db", 42};
    EXPECT_TRUE(Has(StartOverDonePage(startedOver, "/home/u/inventory.db"),
                    "Its 42 keywords are kept in <code>/home/u/inventory-2026-12-19.db</code>"));
}

TEST(ImportPage, ForgetAndStartOverConfirmFirstAndTakeOnlyTheirOwnForms) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kStart);
    CRunningServer server(db);
    // The token is made of hexadecimal digits, so it can stand in a URL-encoded form without
    // escaping.
    const std::string token = "token=" + server.Token();
    // The inventory has one import, with id 1, so id 3 names none. Without "confirm=yes" the
    // answer is still the question, with 200; with it the missing import is noticed and gives 400.
    // No case may change the inventory, which is checked after each.
    const struct {
        const char* what;
        const char* path;
        std::string form;
        bool ownOrigin;
        int status;
        std::string says;
    } cases[] = {
        {"forget, asked", "/imports/forget", token + "&id=3", true, 200, "Forget import 3?"},
        {"forget, confirmed", "/imports/forget", token + "&id=3&confirm=yes", true, 400,
         "Nothing was forgotten"},
        {"forget without an id", "/imports/forget", token, true, 400, "named no import"},
        {"forget from another site", "/imports/forget", token + "&id=3&confirm=yes", false, 403,
         "Only the service's own pages"},
        {"start over, asked", "/imports/start-over", token, true, 200,
         "All 2 keywords of <code>" + db},
        {"start over without the token", "/imports/start-over", "confirm=yes", true, 403,
         "not one this service gave out"},
        {"start over from another site", "/imports/start-over", token + "&confirm=yes", false, 403,
         "Only the service's own pages"},
    };
    for (const auto& c : cases) {
        SPost post;
        post.host = "127.0.0.1:" + std::to_string(server.Port());
        post.origin = c.ownOrigin ? server.Origin() : "http://evil.example";
        post.contentType = "application/x-www-form-urlencoded";
        post.body = c.form;
        const std::string answer = Post(server.Port(), c.path, post);
        EXPECT_EQ(Status(answer), c.status) << c.what;
        EXPECT_TRUE(Has(Body(answer), c.says)) << c.what << "\n" << Body(answer);
        EXPECT_EQ(StoredRows(db).size(), kStart.size()) << c.what;
    }
    // The inventory's one import is listed with its Forget button, and forgetting it through
    // the page takes its keywords out.
    const std::string imports = Body(Get(server.Port(), "/imports"));
    EXPECT_TRUE(Has(imports, "inventory.db.tsv")) << imports;
    EXPECT_TRUE(Has(imports, "name=\"id\" value=\"1\"")) << imports;
    SPost forget;
    forget.host = "127.0.0.1:" + std::to_string(server.Port());
    forget.origin = server.Origin();
    forget.contentType = "application/x-www-form-urlencoded";
    // Token, id and confirmation in one post are enough; the server does not require that the
    // question was asked first.
    forget.body = token + "&id=1&confirm=yes";
    const std::string forgotten = Post(server.Port(), "/imports/forget", forget);
    EXPECT_EQ(Status(forgotten), 200) << Body(forgotten);
    // Both starting keywords came from this one import, so no earlier count is left to go back to
    // and the inventory ends up empty.
    EXPECT_TRUE(StoredRows(db).empty());
    EXPECT_TRUE(Has(Body(Get(server.Port(), "/imports")), "No imports kept yet."));
    // Other pages take no POST, and say so before reading what was sent.
    SPost post;
    post.host = "127.0.0.1:" + std::to_string(server.Port());
    post.origin = server.Origin();
    post.contentType = "application/x-www-form-urlencoded";
    post.body = token;
    // Origin and token are right here, so the 405 is about the method on this page and not about
    // who sent it.
    EXPECT_EQ(Status(Post(server.Port(), "/search?q=coffee", post)), 405);
}

TEST(ImportPage, ThePagesForBrowsersLinkToImportingAndTheHelpSaysHow) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kStart);
    CSuggestService service(db, CCodePage("1252"));
    // The list includes an unknown address, so the error page must carry the two links as well.
    for (const char* target : {"/", "/search?q=coffee", "/help", "/about", "/import", "/imports",
                               "/nothing-here"}) {
        const std::string page = service.Handle("GET", target).body;
        EXPECT_TRUE(Has(page, "<a href=\"/import\">Import</a>")) << target;
        EXPECT_TRUE(Has(page, "<a href=\"/imports\">Imports</a>")) << target;
    }
    const std::string help = service.Handle("GET", "/help").body;
    for (const char* part : {"id=\"importing\"", "256 MB", "--keyword-column", "--count-column",
                             "<b>Forget</b>", "<b>Start over</b>"})
        EXPECT_TRUE(Has(help, part)) << part;
    const std::string form = service.Handle("GET", "/import").body;
    for (const std::string& part :
         {std::string("enctype=\"multipart/form-data\""), std::string("multiple"),
          "name=\"token\" value=\"" + service.PostToken() + "\"", std::string("keyword-column"),
          std::string("count-column"), std::string("name=\"note\""),
          std::string("value=\"Upload\""), std::string("up to 256 MB a file")})
        EXPECT_TRUE(Has(form, part)) << part;
    // The token stands before the files, so that it has come before any file's bytes.
    EXPECT_LT(form.find("name=\"token\""), form.find("type=\"file\""));
}
