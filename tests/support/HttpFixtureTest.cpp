// The fixture server seen through WinINet, called exactly as the lookup worker calls it, so the
// worker's tests can trust what the fixture serves and logs.
#include "tests/support/HttpFixture.h"

#include <gtest/gtest.h>
#include <wininet.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Framing = CHttpFixture::Reply::Framing;

// The head check in LogsRequestTargetsRawAndWholeHeads expects this port spelled out after the
// address, which HTTP clients leave out for the default port 80.
const unsigned short kPort = TEST_SERVICE_PORT;
const unsigned kPatience = 10000; // ms; a bound, not an expected duration
const char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

// opened tells only that WinINet gave a handle: an error page such as a 404 counts as opened, with
// its number in status. When opening fails, status stays 0 and body empty.
struct Fetched {
    bool opened = false;
    DWORD error = 0; // of InternetOpenUrlA, when it failed
    DWORD status = 0;
    std::string body;
};

// Opens a session of its own for each call and reads the reply to its end. It blocks until then
// and works on locals only, so the hold tests can run it on several threads at once.
Fetched Fetch(const std::string& url) {
    Fetched fetched;
    HINTERNET internet = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET file =
        InternetOpenUrlA(internet, url.c_str(), nullptr, 0, INTERNET_FLAG_EXISTING_CONNECT, 0);
    fetched.opened = file != nullptr;
    if (!file) {
        // Read before the handle is closed, as a later call may overwrite the thread's last error.
        fetched.error = GetLastError();
        InternetCloseHandle(internet);
        return fetched;
    }
    // HTTP_QUERY_FLAG_NUMBER makes WinINet write a DWORD instead of digits, and size must hold the
    // buffer's size on entry.
    DWORD size = sizeof fetched.status;
    HttpQueryInfoA(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &fetched.status, &size,
                   nullptr);
    char piece[1024];
    // A piece may be shorter than the buffer without being the last, so only a read of 0 bytes
    // ends the loop. read is reset in each pass so that an old count is never appended again.
    for (;;) {
        DWORD read = 0;
        InternetReadFile(file, piece, sizeof piece, &read);
        if (read == 0)
            break;
        fetched.body.append(piece, read);
    }
    InternetCloseHandle(file);
    InternetCloseHandle(internet);
    return fetched;
}

// As 7 and 251 share no factor, the bytes run through all values from 0 to 250 before they repeat:
// k = 35 gives 245, k = 36 gives 252 % 251 = 1. The period of 251 does not divide block sizes such
// as 1024, so a lost or swapped block shows. NUL, CR and LF occur among the values.
std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<char>(k * 7 % 251);
    return bytes;
}

// Bodies compared without printing 150000 bytes when they differ.
void ExpectBody(const Fetched& fetched, const std::string& expected, const std::string& what) {
    EXPECT_TRUE(fetched.opened) << what << ", error " << fetched.error;
    EXPECT_EQ(fetched.body.size(), expected.size()) << what;
    EXPECT_TRUE(fetched.body == expected) << what;
}

TEST(HttpFixture, ServesEveryFramingAndBodySize) {
    CHttpFixture fixture(kPort);
    const struct {
        Framing framing;
        const char* name;
    } framings[] = {
        {Framing::Length, "length"}, {Framing::Chunked, "chunked"}, {Framing::Close, "close"}};
    // The count 17 is 6 + 1 + 3 + 7 characters; without it the string would end at the NUL, after
    // "<html>". The long body takes at least 147 reads of 1024 bytes in Fetch.
    const std::string bodies[] = {"", std::string("<html>\0NUL</html>", 17), Bytes(150000)};
    for (const auto& framing : framings) {
        for (const std::string& body : bodies) {
            fixture.SetDefaultReply({body, 200, framing.framing});
            const Fetched fetched = Fetch(fixture.Root() + "/page");
            EXPECT_EQ(fetched.status, 200u);
            ExpectBody(fetched, body,
                       std::string(framing.name) + ", " + std::to_string(body.size()) + " bytes");
        }
    }
}

TEST(HttpFixture, ServesErrorPagesWithTheirStatus) {
    CHttpFixture fixture(kPort);
    for (const int status : {404, 500}) {
        const std::string page = "<html>error " + std::to_string(status) + "</html>";
        // The second pass sets the same target again, so the test also needs a later SetReply to
        // replace the earlier one.
        fixture.SetReply("/missing", {page, status});
        const Fetched fetched = Fetch(fixture.Root() + "/missing");
        EXPECT_EQ(fetched.status, static_cast<DWORD>(status));
        ExpectBody(fetched, page, "status " + std::to_string(status));
    }
}

// The query is part of the match and is not decoded: "x%20" is not taken for "x", nor "/a" for the
// target with its query. The exact reply also wins although the default is set after it.
TEST(HttpFixture, ChoosesTheReplyByExactTarget) {
    CHttpFixture fixture(kPort);
    fixture.SetReply("/a?term=x", {"exact"});
    fixture.SetDefaultReply({"default"});
    EXPECT_EQ(Fetch(fixture.Root() + "/a?term=x").body, "exact");
    EXPECT_EQ(Fetch(fixture.Root() + "/a?term=x%20").body, "default");
    EXPECT_EQ(Fetch(fixture.Root() + "/a").body, "default");
}

TEST(HttpFixture, LogsRequestTargetsRawAndWholeHeads) {
    CHttpFixture fixture(kPort);
    const std::vector<std::string> targets = {
        "/d/searchinventory/suggestion/?term=red%20%20shoes",
        "/?term=a+b&c=d",
        "/?term=caf\xe9\xa0\xff",
    };
    // One fetch ends before the next starts, so the log must have the order of targets.
    for (const std::string& target : targets)
        Fetch(fixture.Root() + target);
    EXPECT_EQ(fixture.Targets(), targets);
    const std::vector<std::string> heads = fixture.Heads();
    // An assertion that ends the test, since the loop below indexes targets by the position in
    // heads.
    ASSERT_EQ(heads.size(), targets.size());
    EXPECT_EQ(fixture.RequestCount(), targets.size());
    for (size_t k = 0; k < heads.size(); ++k) {
        // rfind from position 0 can match only at the very start, so this tests a prefix without
        // searching the whole head.
        EXPECT_EQ(heads[k].rfind("GET " + targets[k] + " HTTP/1.1\r\n", 0), 0u) << heads[k];
        EXPECT_NE(heads[k].find("\r\nUser-Agent: " + std::string(kAgent) + "\r\n"),
                  std::string::npos);
        EXPECT_NE(heads[k].find("\r\nHost: 127.0.0.1:" + std::to_string(kPort) + "\r\n"),
                  std::string::npos);
        // The first blank line must be the last four characters: the head is complete and nothing
        // follows it.
        EXPECT_EQ(heads[k].find("\r\n\r\n"), heads[k].size() - 4) << heads[k];
    }
}

// Two lookups held at the same time need two connections served at once.
TEST(HttpFixture, HoldKeepsOverlappingRequestsUnansweredUntilRelease) {
    CHttpFixture fixture(kPort);
    fixture.SetDefaultReply({"released"});
    // Set before a client starts, so that neither request can be answered early.
    fixture.Hold();
    std::atomic<int> finished{0};
    Fetched fetched[2];
    std::vector<std::thread> clients;
    for (Fetched& f : fetched)
        clients.emplace_back([&] {
            // f refers to this thread's own element of fetched, so the two clients never write to
            // the same one; the shared counter is atomic.
            f = Fetch(fixture.Root() + "/held");
            ++finished;
        });
    // Only once both requests have arrived does a count of 0 finished clients show that they are
    // being held, not merely slow to start.
    ASSERT_TRUE(fixture.WaitForRequests(2, kPatience));
    EXPECT_EQ(finished, 0);
    fixture.Release();
    // Joining comes before fetched is read, as the clients write to it until they end.
    for (std::thread& client : clients)
        client.join();
    for (const Fetched& f : fetched)
        ExpectBody(f, "released", "after release");
}

TEST(HttpFixture, DelaysTheReply) {
    CHttpFixture fixture(kPort);
    fixture.SetDefaultReply({"late", 200, Framing::Length, 300});
    // The clock starts before the request, and only a lower bound is checked, so a slow machine
    // cannot fail the test.
    const auto start = std::chrono::steady_clock::now();
    const Fetched fetched = Fetch(fixture.Root() + "/late");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    ExpectBody(fetched, "late", "delayed");
}

TEST(HttpFixture, StoppedFixtureRefusesConnections) {
    CHttpFixture fixture(kPort);
    // Shows that the fixture was serving before the stop, and is the one request counted at the
    // end; the refused one must add nothing.
    ExpectBody(Fetch(fixture.Root() + "/before"), "", "before the stop");
    fixture.Stop();
    const Fetched fetched = Fetch(fixture.Root() + "/after");
    EXPECT_FALSE(fetched.opened);
    EXPECT_EQ(fetched.error, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    EXPECT_EQ(fixture.RequestCount(), 1u);
}

TEST(HttpFixture, StopDropsHeldRequests) {
    CHttpFixture fixture(kPort);
    fixture.SetDefaultReply({"never sent"});
    fixture.Hold();
    Fetched fetched;
    std::thread client([&] { fetched = Fetch(fixture.Root() + "/held"); });
    // The request must have arrived before the stop, or the test would show a refused connection
    // instead of a dropped request.
    ASSERT_TRUE(fixture.WaitForRequests(1, kPatience));
    fixture.Stop();
    // Returns only if the stop lets the blocked Fetch go, so a request left hanging would hang the
    // test here.
    client.join();
    EXPECT_TRUE(fetched.body.empty());
}

} // namespace
