// The HTTP server over loopback: raw and malformed requests, a bounded load run, and serving
// while an import commits.

#include "TestSupport.h"

#include "lookup/Suggestions.h"
#include "service/src/Server.h"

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

class CRunningServer {
public:
    explicit CRunningServer(const std::string& db)
        : m_service(db, CCodePage("1252")), m_server(m_service, 8) {
        m_nPort = m_server.Bind("127.0.0.1", 0);
        m_thread = std::thread([this] { m_server.Run(); });
        while (!m_server.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CRunningServer() {
        m_server.Stop();
        m_thread.join();
    }
    int Port() const { return m_nPort; }

private:
    CSuggestService m_service;
    CHttpServer m_server;
    int m_nPort = 0;
    std::thread m_thread;
};

// Sends raw bytes, returns the whole answer (the connection is closed after one request).
std::string RawRequest(int port, const std::string& bytes, bool closeWrite = false) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return std::string();
    }
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (closeWrite)
        shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, n);
    close(fd);
    return answer;
}

std::string Get(int port, const std::string& target) {
    return RawRequest(port,
                      "GET " + target +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/4.0 "
                          "(compatible; MSIE 6.0; Windows NT 5.1)\r\nConnection: close\r\n\r\n");
}

int Status(const std::string& answer) {
    return answer.size() > 12 && answer.compare(0, 5, "HTTP/") == 0 ? std::atoi(answer.c_str() + 9)
                                                                    : 0;
}

std::string Body(const std::string& answer) {
    const std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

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
    EXPECT_EQ(Status(answer), 200);
    CLookupRecord record = Extract(Body(answer));
    EXPECT_EQ(std::string(record.m_strSeedCount.GetString()), "7");
    ASSERT_EQ(record.m_nResults, 1);
    EXPECT_EQ(std::string(record.m_strKeyword[0].GetString()), "c++ & c# books");

    answer = Get(server.Port(), path + "caf\xE9"); // a raw Windows-1252 byte
    EXPECT_EQ(Status(answer), 200);
    record = Extract(Body(answer));
    ASSERT_EQ(record.m_nResults, 1);
    EXPECT_EQ(std::string(record.m_strKeyword[0].GetString()), "caf\xE9 au lait");

    // "+" is kept as "+": the term a+b is its own keyword, not "a b".
    record = Extract(Body(Get(server.Port(), path + "a+b")));
    EXPECT_EQ(std::string(record.m_strSeedCount.GetString()), "1");
    EXPECT_NE(Get(server.Port(), path + "a").find("Content-Type: text/html; charset=windows-1252"),
              std::string::npos);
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
    const SBad bad[] = {
        {"GET " + path + "?term=%zz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400},
        {"GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400},
        {"GET " + path +
             "?term=a\x01"
             "b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         400},
        {"GET " + path + "?term=a%00b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400},
        {"GET " + path + "?term=" + std::string(5000, 'a') +
             " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         414},
        {"GET " + path + "?term=" + std::string(20000, 'a') +
             " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         414},
        {"GARBAGE\r\n\r\n", 0},
        {"GET\r\n\r\n", 0},
        {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 0},
        {"DELETE " + path + "?term=red HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405},
        {"", 0},
    };
    for (const SBad& b : bad) {
        const std::string answer = RawRequest(port, b.request, true);
        if (b.status != 0) {
            EXPECT_EQ(Status(answer), b.status) << b.request.substr(0, 60);
        } else if (!answer.empty()) {
            EXPECT_GE(Status(answer), 400) << b.request.substr(0, 60);
        }
        EXPECT_EQ(Extract(Body(answer)).m_nResults, 0);
        // Still serving.
        const std::string good = Get(port, path + "?term=red%20shoes");
        ASSERT_EQ(Status(good), 200);
        EXPECT_EQ(Extract(Body(good)).m_nResults, 1);
    }
}

TEST(Server, BoundedLoadRunHasNoFailedRequest) {
    CScratch scratch;
    Rows rows;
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
                const std::string target = "/d/searchinventory/suggestion/?term=word" +
                                           std::to_string((i * 7 + t) % 50) + "%20thing";
                const auto result = client.Get(target.c_str());
                if (!result || result->status != 200 || Extract(result->body).m_nResults != 40)
                    ++failed;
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
    for (int i = 0; i < 30000; ++i)
        big += "filler " + std::to_string(i) + "\t1\n";
    const std::string file = scratch.Write("more.tsv", big);
    std::atomic<bool> importing{true};
    std::atomic<int> failed{0}, served{0};
    std::thread client([&] {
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
    importing = false;
    client.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GT(served.load(), 0);
    const CLookupRecord record =
        Extract(Body(Get(server.Port(), "/d/searchinventory/suggestion/?term=keyword")));
    ASSERT_EQ(record.m_nResults, 2);
    EXPECT_EQ(std::string(record.m_strKeyword[0].GetString()), "new keyword");
}
