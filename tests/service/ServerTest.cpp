// The HTTP server over loopback: raw and malformed requests, a bounded load run, and serving
// while an import commits.

#include "TestSupport.h"

#include "lookup/Suggestions.h"
#include "service/src/http/Server.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// Exercises the HTTP server over real loopback sockets and checks the bytes that come back. A
// server test builds an inventory in a scratch area and hands its path to this class, which runs
// service and server on a thread of their own until the object goes out of scope. Requests reach
// its port as raw socket bytes or, in the load run, through httplib clients. Pages are read back
// with the suggestion extractor, so a test compares keywords and counts instead of markup. The
// scratch object is declared before the server, so it outlives it. The checks of host names and
// listen addresses call the parsers directly.
class CRunningServer {
public:
    // Returns once the server reports that it runs, so a test can connect at once. Port 0 lets the
    // system choose a free port, which keeps test runs from colliding; Bind() returns the one
    // chosen.
    explicit CRunningServer(const std::string& db)
        : m_service(db, CCodePage("1252")), m_server(m_service, 8) {
        m_nPort = m_server.Bind("127.0.0.1", 0);
        // Started after Bind(), so the port is already stored when the thread begins. Run() stays
        // on this thread while the test goes on.
        m_thread = std::thread([this] { m_server.Run(); });
        while (!m_server.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stop() comes first because it is what ends Run(); join() would otherwise wait for ever. The
    // join has to happen here: destroying a std::thread that is still joinable ends the process,
    // and the server must not be destroyed while Run() uses it.
    ~CRunningServer() {
        m_server.Stop();
        m_thread.join();
    }
    int Port() const { return m_nPort; }

private:
    // Declared before m_server, which is constructed with a reference to hand to it: members are
    // built in this order and destroyed in reverse, so the service outlives the server.
    CSuggestService m_service;
    CHttpServer m_server;
    int m_nPort = 0;
    std::thread m_thread;
};

// A socket connected to the loopback port, whose reads give up after 5 s; -1 if it could not
// connect.
int ConnectToLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A read that waits longer fails with -1, which the readers below take as the end of input, so
    // a silent server makes a test fail instead of hang.
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends raw bytes, returns the whole answer (the connection is closed after one request).
std::string RawRequest(int port, const std::string& bytes, bool closeWrite = false) {
    const int fd = ConnectToLoopback(port);
    // No connection gives the same empty answer as a server that closes without a word; Status()
    // turns both into 0.
    if (fd < 0)
        return std::string();
    // MSG_NOSIGNAL because the server may close early on a bad request; writing to such a socket
    // would otherwise raise SIGPIPE and end the whole test process.
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Closes the sending half, so the server sees the end of an incomplete request and need not
    // wait for more, while the answer can still be read.
    if (closeWrite)
        shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[65536];
    // Reads until the server closes or the timeout strikes. A request that leaves the connection
    // open therefore costs the full 5 s, which is why the callers ask for "Connection: close" or
    // close their sending half. Appending by length keeps zero bytes.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, n);
    close(fd);
    return answer;
}

// The target goes out exactly as given, without percent-encoding, so a test can send a raw "#",
// "+" or a single byte such as 0xE9. "Connection: close" is what lets RawRequest() finish
// promptly.
std::string Get(int port, const std::string& target) {
    return RawRequest(port,
                      "GET " + target +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/4.0 "
                          "(compatible; MSIE 6.0; Windows NT 5.1)\r\nConnection: close\r\n\r\n");
}

// The number starts at offset 9, after "HTTP/1.1 ", and atoi() stops at the space behind it:
// "HTTP/1.1 200 OK" gives 200. An empty, short or foreign answer gives 0, which no expected status
// equals.
int Status(const std::string& answer) {
    return answer.size() > 12 && answer.compare(0, 5, "HTTP/") == 0 ? std::atoi(answer.c_str() + 9)
                                                                    : 0;
}

// What follows the first blank line, or "" when the headers never ended.
std::string Body(const std::string& answer) {
    const std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// One client connection that reads answers one at a time, by their Content-Length.
class CConnection {
public:
    explicit CConnection(int port) : m_fd(ConnectToLoopback(port)) {}
    ~CConnection() {
        if (m_fd >= 0)
            close(m_fd);
    }
    void Send(const std::string& bytes) { send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // The next whole answer, or "" when the connection closed first.
    std::string Next() {
        // One read can bring half an answer or several at once, so the buffer is tested again
        // after each read, and before the first one, since a pipelined answer may already be
        // there.
        for (;;) {
            const std::size_t end = m_strBuffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                // Header names may come in either case. Lowering changes no lengths, so the
                // position found in the copy also holds in the buffer.
                const std::size_t at = Lower(m_strBuffer.substr(0, end)).find("content-length:");
                // The name with its colon is 15 characters long, and strtoul() skips the space
                // after it. Without the header the body counts as empty.
                const std::size_t length =
                    at == std::string::npos ? 0 : std::strtoul(&m_strBuffer[at + 15], nullptr, 10);
                // With the blank line at 100 and a length of 20, the answer is whole once 124
                // bytes are there.
                if (m_strBuffer.size() >= end + 4 + length) {
                    const std::string answer = m_strBuffer.substr(0, end + 4 + length);
                    // Bytes beyond this answer belong to the next one and stay for the following
                    // call.
                    m_strBuffer.erase(0, answer.size());
                    return answer;
                }
            }
            if (!Fill())
                return std::string();
        }
    }
    // True when the server closed the connection after what was read.
    bool ClosedByServer() { return m_strBuffer.empty() && !Fill(); }

private:
    static std::string Lower(std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }
    // Does one blocking read and appends what it brings. False stands for a closed connection, an
    // error, the timeout or a socket that was not connected.
    bool Fill() {
        char buffer[65536];
        const ssize_t n = m_fd >= 0 ? recv(m_fd, buffer, sizeof buffer, 0) : 0;
        if (n <= 0)
            return false;
        m_strBuffer.append(buffer, n);
        return true;
    }
    int m_fd; // -1 when it could not connect
    std::string m_strBuffer;
};

// Each line in headers must bring its own "\r\n"; the one added here is the blank line that ends
// the request. No Host is added, so tests can leave it out or give it twice.
std::string Request(const std::string& target, const std::string& headers,
                    const char* version = "HTTP/1.1") {
    return "GET " + target + " " + version + "\r\n" + headers + "\r\n";
}

// Builds the CString from pointer and length, so the body is not cut at a zero byte. The tests
// expect an error page or an empty body to leave m_nResults at 0.
CLookupRecord Extract(const std::string& body) {
    CLookupRecord record;
    ExtractSuggestions(CString(body.data(), static_cast<int>(body.size())), record);
    return record;
}

} // namespace

TEST(Server, RawTermsTravelAsTheProgramSendsThem) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"c++ & c#", 7},
                                                   {"c++ & c# books", 3},
                                                   {"caf\xC3\xA9 au lait", 2},
                                                   {"a+b", 1},
                                                   {"a b", 9}});
    CRunningServer server(db);
    const std::string path = "/d/searchinventory/suggestion/?term=";
    std::string answer = Get(server.Port(), path + "c++%20&%20c#");
    // The term's own count, 7, travels apart from the suggestions, so the keyword itself is not
    // among the results and just the longer one is left.
    EXPECT_EQ(Status(answer), 200);
    CLookupRecord record = Extract(Body(answer));
    EXPECT_EQ(std::string(record.m_strSeedCount.GetString()), "7");
    ASSERT_EQ(record.m_nResults, 1);
    EXPECT_EQ(std::string(record.m_strKeyword[0].GetString()), "c++ & c# books");

    answer = Get(server.Port(), path + "caf\xE9"); // a raw Windows-1252 byte
    EXPECT_EQ(Status(answer), 200);
    record = Extract(Body(answer));
    ASSERT_EQ(record.m_nResults, 1);
    // Stored in UTF-8 as two bytes, the letter comes back as the single byte of the server's code
    // page.
    EXPECT_EQ(std::string(record.m_strKeyword[0].GetString()), "caf\xE9 au lait");

    // "+" is kept as "+": the term a+b is its own keyword, not "a b".
    record = Extract(Body(Get(server.Port(), path + "a+b")));
    // Read as a space, the "+" would give 9, the count of "a b".
    EXPECT_EQ(std::string(record.m_strSeedCount.GetString()), "1");
    EXPECT_NE(Get(server.Port(), path + "a").find("Content-Type: text/html; charset=windows-1252"),
              std::string::npos);
}

// Over the wire, the pages for browsers and the HTTP library's errors on their paths are UTF-8
// on a server in Windows-1252, the download names its file in UTF-8 too, and the suggestion
// page and its errors keep the code page.
TEST(Server, BrowserPagesTravelInUtf8) {
    CScratch scratch;
    // The second keyword is Cyrillic and has no form in Windows-1252, so finding it intact shows
    // that the browser page does not pass through the code page.
    const std::string db = MakeInventory(
        scratch, {{"caf\xC3\xA9 au lait", 2}, {"\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD", 9}});
    CRunningServer server(db);
    // Ends after a header line, not after the blank line: each request adds the last "\r\n"
    // itself, and twoHosts puts its second Host in before it.
    const std::string host = "HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    const std::string twoHosts = host + "Host: localhost\r\n\r\n";
    const std::string suggestion = "/d/searchinventory/suggestion/?term=";
    // A lone %81 is not valid UTF-8 and gets 400 on the browser path, while %E9 on the suggestion
    // path is a valid Windows-1252 letter. The doubled Host is sent to both paths to compare the
    // charset of their errors. The plain file name drops the accented letter, and the second form
    // carries it percent-encoded.
    const struct {
        std::string request;
        int status;
        std::vector<std::string> parts; // in the answer, headers and body
    } cases[] = {
        {"GET /search?q=%D0%B4%D0%B8%D0%B2%D0%B0%D0%BD " + host + "\r\n",
         200,
         {"Content-Type: text/html; charset=utf-8",
          "<td>\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD</td>"}},
        {"GET /search.csv?q=Caf%C3%A9 " + host + "\r\n",
         200,
         {"Content-Disposition: attachment; filename=\"keywords-caf.csv\"; "
          "filename*=UTF-8''keywords-caf%C3%A9.csv",
          "caf\xC3\xA9 au lait,2\r\n"}},
        {"GET /search?q=%81 " + host + "\r\n", 400, {"Content-Type: text/html; charset=utf-8"}},
        {"GET /search?q=x " + twoHosts, 400, {"Content-Type: text/html; charset=utf-8"}},
        {"GET " + suggestion + "x " + twoHosts,
         400,
         {"Content-Type: text/html; charset=windows-1252"}},
        {"GET " + suggestion + "caf%E9 " + host + "\r\n",
         200,
         {"Content-Type: text/html; charset=windows-1252", "caf\xE9 au lait"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        const std::string answer = RawRequest(server.Port(), c.request);
        EXPECT_EQ(Status(answer), c.status);
        for (const std::string& part : c.parts)
            EXPECT_NE(answer.find(part), std::string::npos) << part;
    }
}

TEST(Server, MalformedRequestsGetClearAnswersAndDoNotDisturbIt) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"red shoes", 5}, {"red shoes sale", 2}});
    CRunningServer server(db);
    const int port = server.Port();
    const std::string path = "/d/searchinventory/suggestion/";
    struct SBad {
        std::string request;
        int status; // 0: any error answer or a closed connection
    };
    // Zero bytes are added as std::string(1, '\0'), and the binary case states its length, because
    // a plain literal would be cut at its first zero. The two long terms, 5000 and 20000
    // characters, must both end in 414.
    const SBad bad[] = {
        {"GET " + path + "?term=%zz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 400},
        {"GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 400},
        {"GET " + path +
             "?term=a\x01"
             "b HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         400},
        {"GET " + path + "?term=a%00b HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         400},
        {"GET " + path + "?term=re" + std::string(1, '\0') +
             "d HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         400},
        {"GET " + path + "?term=red" + std::string(1, '\0') +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         400},
        {"GET " + path + "?term=" + std::string(5000, 'a') +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         414},
        {"GET " + path + "?term=" + std::string(20000, 'a') +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         414},
        {"GARBAGE\r\n\r\n", 0},
        {"GET\r\n\r\n", 0},
        {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 0},
        {"DELETE " + path + "?term=red HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         405},
        {"", 0},
    };
    for (const SBad& b : bad) {
        // The sending half is closed because several of these requests are incomplete, and the
        // empty one sends nothing at all.
        const std::string answer = RawRequest(port, b.request, true);
        if (b.status != 0) {
            EXPECT_EQ(Status(answer), b.status) << b.request.substr(0, 60);
        } else if (!answer.empty()) {
            // Closing without an answer is accepted here, but anything sent must be an HTTP error:
            // other bytes give a status of 0 and fail as well.
            EXPECT_GE(Status(answer), 400) << b.request.substr(0, 60);
        }
        // The program's extractor must find no suggestion in an error page either.
        EXPECT_EQ(Extract(Body(answer)).m_nResults, 0);
        // Still serving.
        const std::string good = Get(port, path + "?term=red%20shoes");
        // Asked after each bad request, so a failure points at the one that upset the server. The
        // single result is "red shoes sale"; the term's own keyword is not counted.
        ASSERT_EQ(Status(good), 200);
        EXPECT_EQ(Extract(Body(good)).m_nResults, 1);
    }
}

TEST(Server, BoundedLoadRunHasNoFailedRequest) {
    CScratch scratch;
    Rows rows;
    // The 2000 rows share 50 first words, so each word has 2000 / 50 = 40 keywords, the number of
    // results the clients require below.
    for (int i = 0; i < 2000; ++i)
        rows.push_back({"word" + std::to_string(i % 50) + " thing " + std::to_string(i), i});
    const std::string db = MakeInventory(scratch, rows);
    CRunningServer server(db);
    constexpr int kThreads = 4, kRequests = 300; // count limited
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20); // time limited
    std::atomic<int> failed{0}, done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", server.Port());
            client.set_keep_alive(t % 2 == 0); // half with keep-alive, half without
            client.set_read_timeout(5);
            for (int i = 0; i < kRequests && std::chrono::steady_clock::now() < deadline; ++i) {
                // 7 and 50 share no factor, so a thread asks for all 50 words in every 50
                // requests, and the offset t makes the threads start at different words.
                const std::string target = "/d/searchinventory/suggestion/?term=word" +
                                           std::to_string((i * 7 + t) % 50) + "%20thing";
                const auto result = client.Get(target.c_str());
                // The result is tested first, since it holds no response when the connection
                // failed. Requiring 40 results also catches a 200 with an incomplete list.
                if (!result || result->status != 200 || Extract(result->body).m_nResults != 40)
                    ++failed;
                // Counts failed requests too, so the total of 4 * 300 = 1200 falls short just when
                // the deadline stopped a thread.
                ++done;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(done.load(), kThreads * kRequests) << "the load run did not finish in its time";
}

TEST(Server, ServesDuringAnImportAndSeesItWhenCommitted) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"old keyword", 3}});
    CRunningServer server(db);
    std::string big = "Keyword\tCount\nnew keyword\t99\n";
    // The filler makes the import long enough to overlap with requests, and does not contain the
    // word asked for, so it adds no results.
    for (int i = 0; i < 30000; ++i)
        big += "filler " + std::to_string(i) + "\t1\n";
    const std::string file = scratch.Write("more.tsv", big);
    std::atomic<bool> importing{true};
    std::atomic<int> failed{0}, served{0};
    std::thread client([&] {
        // Asks without pause while the import runs on the test's thread. Just the status is
        // checked, as the number of results depends on whether the commit has happened.
        while (importing) {
            const std::string answer =
                Get(server.Port(), "/d/searchinventory/suggestion/?term=keyword");
            if (Status(answer) != 200)
                ++failed;
            ++served;
        }
    });
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    ImportFiles(db, {file}, options, nullptr);
    // Cleared after the import returns and before the join, which would otherwise wait on a loop
    // that does not end.
    importing = false;
    client.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GT(served.load(), 0);
    const CLookupRecord record =
        Extract(Body(Get(server.Port(), "/d/searchinventory/suggestion/?term=keyword")));
    // The same server, not restarted, must now see both keywords, the imported one with its count
    // of 99 ahead of the old one with 3.
    ASSERT_EQ(record.m_nResults, 2);
    EXPECT_EQ(std::string(record.m_strKeyword[0].GetString()), "new keyword");
}

TEST(Server, ConnectionsStayOpenUnlessTheClientClosesThem) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"dog", 5}, {"dog food", 3}, {"do", 1}});
    CRunningServer server(db);
    const std::string dog = "/d/searchinventory/suggestion/?term=dog";
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    // HTTP/1.1 keeps a connection open unless told otherwise, and HTTP/1.0 closes it unless asked
    // to keep it. The "%zz" case shows that a refused term does not cost the client its
    // connection: the request after it is still answered.
    struct SCase {
        const char* name;
        std::vector<std::string> requests; // sent at once (pipelined)
        std::size_t answers;
        bool closed; // the server closes after the answers
    } cases[] = {
        {"HTTP/1.1 without Connection", {Request(dog, host)}, 1, false},
        {"keep-alive asked", {Request(dog, host + "Connection: keep-alive\r\n")}, 1, false},
        {"two pipelined", {Request(dog, host), Request(dog, host)}, 2, false},
        {"three pipelined, the last closes",
         {Request(dog, host), Request("/", host), Request(dog, host + "Connection: close\r\n")},
         3,
         true},
        {"Connection: close", {Request(dog, host + "Connection: close\r\n")}, 1, true},
        {"HTTP/1.0", {Request(dog, host, "HTTP/1.0")}, 1, true},
        {"a bad request keeps it too", {Request(dog + "%zz", host), Request(dog, host)}, 2, false},
    };
    for (const SCase& c : cases) {
        CConnection connection(server.Port());
        std::string all;
        for (const std::string& request : c.requests)
            all += request;
        // One send for the whole batch, so later requests can already be waiting while the first
        // is answered.
        connection.Send(all);
        for (std::size_t i = 0; i < c.answers; ++i) {
            const std::string answer = connection.Next();
            // Any status will do here, because a batch may hold a bad request or another page;
            // what counts is that each request got an answer of its own.
            EXPECT_NE(Status(answer), 0) << c.name << ", answer " << i;
        }
        // Nothing more can be asked on a closed connection, so these cases end here.
        if (c.closed) {
            EXPECT_TRUE(connection.ClosedByServer()) << c.name;
            continue;
        }
        // Still open: one more request on the same connection is answered.
        connection.Send(Request(dog, host));
        const std::string answer = connection.Next();
        ASSERT_EQ(Status(answer), 200) << c.name;
        EXPECT_EQ(Extract(Body(answer)).m_nResults, 1) << c.name;
        // An answer that announced a close would make clients drop a connection the server means
        // to keep.
        EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << c.name;
    }
}

TEST(Server, AnswersOnlyRequestsThatNameALoopbackHost) {
    // The whole name has to match, so "127.0.0.1.evil.example" fails despite its beginning, while
    // any complete 127.x.x.x address passes. A port may be left out, but after a colon it must be
    // a number from 1 to 65535. IPv6 needs its brackets here.
    const struct {
        const char* host;
        bool loopback;
    } hosts[] = {
        {"127.0.0.1:8631", true},
        {"127.0.0.1", true},
        {"localhost", true},
        {"LocalHost:8631", true},
        {"localhost.", true},
        {"[::1]:8631", true},
        {"[::1]", true},
        {"127.1.2.3", true},
        {"evil.example", false},
        {"evil.example:8631", false},
        {"127.0.0.1.evil.example", false},
        {"localhost.evil.example", false},
        {"10.0.0.1:8631", false},
        {"127.0.0.256", false},
        {"127.0.0.1:", false},
        {"127.0.0.1:x", false},
        {"localhost:99999", false},
        {"localhost:0", false},
        {"127.0.0.1:65536", false},
        {"localhost:65535", true},
        {"[::2]", false},
        {"", false},
        {"::1", false},
        {"127.0.0", false},
    };
    for (const auto& h : hosts)
        EXPECT_EQ(IsLoopbackHost(h.host), h.loopback) << h.host;

    CScratch scratch;
    CRunningServer server(MakeInventory(scratch, {{"dog", 5}, {"dog food", 3}}));
    const std::string dog = "/d/searchinventory/suggestion/?term=dog";
    // The port 8631 is accepted although the server listens on another one: the Host port is
    // checked for its range, not against the bound port. A host that is refused gets 421, a
    // repeated Host 400, also when the second is spelled "host". HTTP/1.0 does not require the
    // header, so its absence passes there.
    const struct {
        std::string request;
        int status;
    } requests[] = {
        // What the program's WinINet sends.
        {Request(dog, "Host: 127.0.0.1:8631\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; "
                      "Windows NT 5.1)\r\nConnection: close\r\n"),
         200},
        {Request(dog, "Host: localhost\r\nConnection: close\r\n"), 200},
        {Request(dog, "Host: attacker.example:8631\r\nConnection: close\r\n"), 421},
        {Request("/", "Host: attacker.example\r\nConnection: close\r\n"), 421},
        {Request(dog, "Connection: close\r\n", "HTTP/1.0"), 200},
        // HTTP allows one Host: two are refused, whatever they name.
        {Request(dog, "Host: localhost\r\nHost: evil.example\r\nConnection: close\r\n"), 400},
        {Request(dog, "Host: evil.example\r\nHost: localhost\r\nConnection: close\r\n"), 400},
        {Request(dog, "Host: localhost\r\nhost: localhost\r\nConnection: close\r\n"), 400},
        {Request(dog, "Host: localhost:99999\r\nConnection: close\r\n"), 421},
        {Request(dog, "Host: 127.0.0.1:0\r\nConnection: close\r\n"), 421},
    };
    for (const auto& r : requests) {
        const std::string answer = RawRequest(server.Port(), r.request);
        EXPECT_EQ(Status(answer), r.status) << r.request;
        // A refused request must carry no suggestion in its body; an accepted one brings "dog
        // food".
        EXPECT_EQ(Extract(Body(answer)).m_nResults, r.status == 200 ? 1 : 0) << r.request;
    }
}

TEST(Server, ListenAddresses) {
    // Without a port the default passed in, 8631, is used. Brackets are removed from the host, and
    // a bare "::1" is taken whole as an address, not split at a colon. Text made of digits and
    // dots must be a valid IPv4 address: "1.2.3.4.5" is refused, not taken for a host name.
    const struct {
        const char* listen;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 8631},
        {"127.0.0.1:9000", true, "127.0.0.1", 9000},
        {"localhost:1", true, "localhost", 1},
        {"[::1]:9000", true, "::1", 9000},
        {"[::1]", true, "::1", 8631},
        {"::1", true, "::1", 8631},
        {"0.0.0.0:65535", true, "0.0.0.0", 65535},
        {"my-host.example:80", true, "my-host.example", 80},
        {"a:b:c", false, "", 0},
        {"1.2.3.4.5:18999", false, "", 0},
        {"1.2.3.4.5", false, "", 0},
        {"256.0.0.1", false, "", 0},
        {"bad host:80", false, "", 0},
        {"[::1::2]:80", false, "", 0},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
        {"[::1]9000", false, "", 0},
        {"[::1", false, "", 0},
        {"[]:9000", false, "", 0},
        {":9000", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        int port = 0;
        ASSERT_EQ(ParseListen(c.listen, 8631, host, port), c.ok) << c.listen;
        // Host and port are compared after success alone; for refused text the table makes no
        // statement about them.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.listen;
            EXPECT_EQ(port, c.port) << c.listen;
        }
    }
}
