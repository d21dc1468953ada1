// serve --upstream: services on PCs in front of a team's service, real processes on loopback.
// The team's pages byte for byte in another code page, an upstream that fails in each way, the
// cache, the kept-alive connection, the browser's pages and imports through the front, two
// fronts on one team service, dropped files uploaded through the front. Ports 18720-18729,
// 18744-18749 and 18780-18799.

#include "TestSupport.h"

#include "service/src/commands/TeamUpload.h"
#include "service/src/http/Client.h"
#include "service/src/http/Service.h"
#include "service/src/http/Token.h"
#include "service/src/text/CodePage.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// A file that cannot be opened reads as empty. CServe relies on this: a missing pid file becomes
// pid 0, and a log not yet written simply does not hold the text looked for.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A status of -1 stands for a command that did not exit by itself, for example one ended by a
// signal.
struct SRun {
    int status = -1;
    std::string out; // standard output and error
};

// Runs the program through the shell and waits for it, with the arguments split at spaces by the
// shell. Every call in one scratch directory writes the same output file, so calls must follow one
// another; the text is read back before the next call replaces it.
SRun Suggest(const CScratch& scratch, const std::string& arguments) {
    const std::string out = scratch.Path("command.out");
    const int status = std::system(
        (std::string(TARVELO_SUGGEST_EXE) + " " + arguments + " >" + out + " 2>&1 </dev/null")
            .c_str());
    // system returns a wait status, not an exit code, so the code has to be extracted, and only
    // when the process exited normally.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out)};
}

// A tarvelo-suggest serve in the background, stopped at the end of the test.
class CServe {
public:
    // Options of the program itself, such as --db, go into before, and options of serve go into
    // after. The call waits only for the launching command; the server lives on and is reached
    // later through its pid file.
    CServe(const CScratch& scratch, const std::string& name, int port, const std::string& before,
           const std::string& after)
        : m_strPidFile(scratch.Path(name + ".pid")), m_strLog(scratch.Path(name + ".log")),
          m_nPort(port) {
        const SRun run = Suggest(
            scratch, before + " serve --listen 127.0.0.1:" + std::to_string(port) + " " + after +
                         " --background --pid-file " + m_strPidFile + " --log " + m_strLog);
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // start is recorded here and the test goes on to fail at its first request.
        EXPECT_EQ(run.status, 0) << run.out;
    }
    ~CServe() { Stop(); }
    // Asks the server to stop without waiting, so that several stop side by side.
    void Signal() const {
        // The check for a positive pid is essential: an unreadable file gives 0, and kill with pid
        // 0 would signal the whole process group of the test.
        if (const long pid = std::atol(ReadAll(m_strPidFile).c_str()); pid > 0)
            kill(static_cast<pid_t>(pid), SIGTERM);
    }
    // Can be called more than once: the first call removes the pid file, so the destructor's later
    // call reads pid 0 and returns. Removing it also keeps a pid that the system has since reused
    // from being signalled.
    void Stop() {
        const long pid = std::atol(ReadAll(m_strPidFile).c_str());
        if (pid <= 0)
            return;
        kill(static_cast<pid_t>(pid), SIGTERM);
        // Signal 0 only asks whether the process exists. Waiting until it is gone frees the port
        // and lets a test rely on the server being down; 500 rounds of 10 ms bound the wait at
        // about five seconds.
        for (int i = 0; i < 500 && kill(static_cast<pid_t>(pid), 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::remove(m_strPidFile.c_str());
    }
    int Port() const { return m_nPort; }
    std::string Log() const { return ReadAll(m_strLog); }
    // Polls the log until it holds part (the server writes it as it answers); bounded.
    bool LogSays(const std::string& part) const {
        // An answer can reach the client before its log line is written, so a single look could
        // fail by chance. The limit is again about five seconds.
        for (int i = 0; i < 500; ++i) {
            if (Has(Log(), part))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    // These are paths, not contents: pid and log are read anew on each call, so nothing here can
    // go stale.
    std::string m_strPidFile, m_strLog;
    int m_nPort;
};

// Returns a connected socket that the caller must close, or -1 when the connection fails.
int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A bound far beyond the service's own limit: a hang still ends (ctest's TIMEOUT too).
    timeval timeout{60, 0};
    // The limit holds for each recv, not for the whole answer, so a peer that keeps sending a byte
    // now and then can take longer.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Status 0 with empty texts means that no HTTP answer came: the connection failed, or what arrived
// had no HTTP/1 status line or no complete head.
struct SAnswerText {
    int status = 0;
    std::string head, body;
};

// One request on a new connection; the whole answer, once the server closes it.
SAnswerText Exchange(int port, const std::string& request) {
    SAnswerText answer;
    const int fd = Connect(port);
    if (fd < 0)
        return answer;
    // Without MSG_NOSIGNAL, a server that has already closed the connection would end the whole
    // test program with SIGPIPE.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string bytes;
    char buffer[65536];
    // Reading ends when the server closes, or on an error or timeout. A request should therefore
    // ask for "Connection: close"; on a connection kept open this loop would wait until the
    // timeout.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    const std::size_t end = bytes.find("\r\n\r\n");
    if (bytes.rfind("HTTP/1.", 0) != 0 || end == std::string::npos)
        return answer;
    // "HTTP/1.1 " is nine characters long, so the number starts at offset 9; atoi stops at the
    // space after it.
    answer.status = std::atoi(bytes.c_str() + 9);
    answer.head = bytes.substr(0, end);
    // The body is whatever arrived after the blank line, four bytes further on; it is not measured
    // against Content-Length.
    answer.body = bytes.substr(end + 4);
    return answer;
}

// Extra headers are pasted in as they are, so each must end with its own line break, or it would
// run into the Connection header.
SAnswerText Get(int port, const std::string& target, const std::string& headers = "") {
    return Exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\n" + headers + "Connection: close\r\n\r\n");
}

// Takes the term's bytes as they are: for a page in another code page the caller converts first,
// as with SuggestionOf(In("1251", term)).
std::string SuggestionOf(const std::string& termBytes) {
    return SuggestionTarget(termBytes);
}

// UTF-8 text in a code page.
std::string In(const std::string& codePage, const std::string& utf8) {
    // A character the page lacks fails the test here, where the cause is plain, rather than later
    // as a puzzling answer.
    std::string bytes;
    EXPECT_TRUE(CCodePage::ForPages(codePage).FromUtf8(utf8, bytes)) << utf8;
    return bytes;
}

// The rows mix Cyrillic and accented Latin on purpose: neither 1251 nor 1252 can write them all.
// Other tests depend on them, for instance the status test on there being eight keywords, so a new
// row means looking at those expectations too.
const Rows kTeamRows = {{"\xD1\x81\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xBA\xD0\xB0", 900}, // собака
                        {"\xD1\x81\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xBA\xD0\xB0 "
                         "\xD0\xBF\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4\xD1\x8B",
                         300}, // собака породы
                        {"\xD0\xBA\xD0\xBE\xD1\x80\xD0\xBC \xD0\xB4\xD0\xBB\xD1\x8F "
                         "\xD1\x81\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xBA\xD0\xB8",
                         200}, // корм для собаки
                        {"caf\xC3\xA9", 800},
                        {"caf\xC3\xA9 cr\xC3\xA8me", 500},
                        {"cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                         "e",
                         400},
                        {"dog food", 700},
                        {"dog food bowl", 100}};

// A fake upstream: answers every request on its port in one way, counting connections.
enum class EFake {
    Silent,
    Trickle,
    Garbage,
    ClosesAtOnce,
    BreaksOff,
    Chunked,
    Oversized,
    Redirect,
    OtherCharset,
    Good
};

// One thread accepts connections and starts another for each of them. The stop flag and the
// counter are atomic and the request text has a mutex, because the test reads them meanwhile; the
// list of connection threads has no lock, since only the accepting thread touches it until the
// destructor has joined that thread.
class CFakeUpstream {
public:
    CFakeUpstream(int port, EFake mode) : m_mode(mode) {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        // Lets the port be bound again while connections of an earlier run still linger in
        // TIME_WAIT.
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        listen(m_listener, 16);
        // Started last, when the socket is already listening and the members are set. A client
        // that connects as soon as the constructor returns waits in the backlog instead of being
        // refused.
        m_thread = std::thread([this] { Accept(); });
    }
    // The order matters. The flag goes first, so that loops which wake up see it; shutdown then
    // wakes the blocked accept. The accepting thread is joined before the list is walked, because
    // it may still be adding to it, and each connection thread is joined because destroying a
    // running std::thread ends the program.
    ~CFakeUpstream() {
        m_bStop = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
        for (std::thread& connection : m_connections)
            connection.join();
    }
    int Connections() const { return m_nConnections; }
    std::string Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void Accept() {
        for (;;) {
            const int fd = accept(m_listener, nullptr, nullptr);
            // A connection can still be accepted while the fake is stopping; it is closed here, as
            // no thread will take it over.
            if (fd < 0 || m_bStop) {
                if (fd >= 0)
                    close(fd);
                return;
            }
            // Counted before anything is served, so a client that has its answer is already
            // included in the count.
            ++m_nConnections;
            m_connections.emplace_back([this, fd] { Serve(fd); });
        }
    }
    // Reads one request's head; false when the connection ended or the fake is stopped.
    bool ReadRequest(int fd) {
        // Reads one byte at a time, so that nothing of a following request on the same connection
        // is swallowed. Only the head is taken; a request with a body would leave that body to be
        // read as the next head.
        std::string head;
        char ch;
        while (!Has(head, "\r\n\r\n")) {
            if (m_bStop)
                return false;
            const ssize_t n = recv(fd, &ch, 1, 0);
            // A timeout of recv is no failure: it leads back to the check of the stop flag and
            // keeps what was read so far. A closed connection or another error ends the reading.
            if (n == 1)
                head += ch;
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the answer is sent, so a test that has received the answer finds its
        // request here.
        m_requests += head;
        return true;
    }
    // The result is ignored because the other side may have given up by now, as it does with the
    // trickling fake.
    void Send(int fd, const std::string& bytes) {
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void Serve(int fd) {
        // A tenth of a second: the longest a connection thread sits in recv before it looks at the
        // stop flag again.
        timeval poll{0, 100000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &poll, sizeof poll);
        // Goes on with further requests on the same connection for as long as the answers allow
        // it, which lets a test see whether a client reuses its connection.
        while (ReadRequest(fd) && Answer(fd))
            ;
        close(fd);
    }
    // Answers one request the fake's way; false when the connection is to end.
    bool Answer(int fd) {
        const std::string page = "<html>a page</html>";
        switch (m_mode) {
        case EFake::Silent:
            // Keeps the connection open without a byte until the fake is stopped, so only the
            // client's own time limit can end the wait.
            while (!m_bStop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        // Begins a proper head and then sends one more byte every 200 ms, never the blank line
        // that would end it. A limit on each single read would start afresh with every byte; only
        // a limit on the whole answer catches this.
        case EFake::Trickle:
            Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1251\r\n");
            for (int i = 0; !m_bStop; ++i) {
                Send(fd, "X");
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            return false;
        // The blank line makes this look like a finished head, so it must be refused for its first
        // line and not for being incomplete.
        case EFake::Garbage:
            Send(fd, "SSH-2.0-OpenSSH_9.2\r\n\r\nnot a web server\r\n");
            return false;
        case EFake::ClosesAtOnce:
            return false;
        // Promises 1000 bytes and closes after 21, so only a comparison with Content-Length shows
        // that the page is cut off.
        case EFake::BreaksOff:
            Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1251\r\n"
                     "Content-Length: 1000\r\n\r\n<html>the first bytes");
            return false;
        // The chunk itself is well formed, with five bytes and then the closing chunk of length 0.
        // What the client turns down is the framing, not a damaged answer.
        case EFake::Chunked:
            Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1251\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n5\r\n<html\r\n0\r\n\r\n");
            return true;
        // One byte over the limit and otherwise a correct page, which tests the exact boundary;
        // the body is really sent, not just announced.
        case EFake::Oversized:
            Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1251\r\n"
                     "Content-Length: " +
                         std::to_string(kMaxPageBytes + 1) + "\r\n\r\n" +
                         std::string(kMaxPageBytes + 1, 'x'));
            return false;
        // A complete answer on a connection that stays usable. The service is expected to report
        // the 302 as a failure rather than follow it.
        case EFake::Redirect:
            Send(
                fd,
                "HTTP/1.1 302 Found\r\nLocation: http://example.com/\r\nContent-Length: 0\r\n\r\n");
            return true;
        // A page that names no charset, as a proxy in between might send. Passing it on would hand
        // the program text in an unknown code page.
        case EFake::OtherCharset:
            Send(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/html\r\nContent-Length: " +
                         std::to_string(page.size()) + "\r\n\r\n" + page);
            return true;
        case EFake::Good:
            Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1251\r\n"
                     "Content-Length: " +
                         std::to_string(page.size()) + "\r\n\r\n" + page);
            return true;
        }
        return false;
    }

    EFake m_mode;
    int m_listener = -1;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nConnections{0};
    std::thread m_thread;
    std::vector<std::thread> m_connections;
    // Mutable so that Requests, a const method, can lock it while connection threads are still
    // appending.
    mutable std::mutex m_mutex;
    std::string m_requests;
};

// What the program gets when the service cannot answer: an error status and a page in its code
// page with none of the cells it reads rows from, so it shows nothing.
void ExpectTheUsualFailure(const SAnswerText& answer, const std::string& what,
                           const std::string& codePage = "windows-1251") {
    // The charset must be that of the local service even when the upstream named none or never
    // answered, so the page has to be made locally.
    EXPECT_EQ(answer.status, 502) << what << "\n" << answer.head;
    EXPECT_TRUE(Has(answer.head, "Content-Type: text/html; charset=" + codePage)) << what;
    EXPECT_FALSE(Has(answer.body, "size=1>&nbsp;")) << what;
    EXPECT_FALSE(Has(answer.body, "color=E8E8E8>&nbsp;")) << what;
}

} // namespace

TEST(Upstream, TheLocalServiceGivesTheTeamsPageByteForByteInItsOwnCodePage) {
    // Declared first and so destroyed last: the servers stop while their pid files still exist.
    // With the directory gone, they could not be found and would keep running.
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kTeamRows);
    // The team's own page is UTF-8, so equal bodies in 1251 and 1252 can only come about if the
    // wanted code page reaches the team's service with each request.
    CServe team(scratch, "team", 18720, "--db " + db, "--codepage UTF-8");
    CServe russian(scratch, "ru", 18721, "", "--upstream http://127.0.0.1:18720 --codepage 1251");
    // The slash at the end of this address is deliberate: both spellings of an upstream must work.
    CServe french(scratch, "fr", 18722, "", "--upstream http://127.0.0.1:18720/ --codepage 1252");
    const struct {
        const CServe& local;
        std::string codePage, termUtf8;
        int status;
        std::string shows; // UTF-8, in the page's code page once sent
    } cases[] = {
        {russian, "1251", "\xD1\x81\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xBA\xD0\xB0", 200,
         "\xD0\xBA\xD0\xBE\xD1\x80\xD0\xBC \xD0\xB4\xD0\xBB\xD1\x8F"},
        {russian, "1251",
         "\"\xD1\x81\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xBA\xD0\xB0 "
         "\xD0\xBF\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4\xD1\x8B\"",
         200, "\xD0\xBF\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4\xD1\x8B"},
        {russian, "1251",
         "\xD1\x81\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xBA\xD0\xB0 -\xD0\xBA\xD0\xBE\xD1\x80\xD0\xBC", 200,
         "\xD0\xBF\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4\xD1\x8B"},
        {russian, "1251", "dog food", 200, "dog food bowl"},
        {russian, "1251", "\xD0\xBA\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0", 200, "No other keyword"},
        {russian, "1251", "a<b", 400, "holds"},
        {russian, "1251", "", 400, "empty"},
        {russian, "1251", std::string(2100, 'a'), 414, "longer than 2048 bytes"},
        {french, "1252", "caf\xC3\xA9", 200, "caf\xC3\xA9 cr\xC3\xA8me"},
        {french, "1252", "cr\xC3\xA8me", 200,
         "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
         "e"},
        {french, "1252", "caf\xC3\xA9 OR dog", 200, "dog food"},
        {french, "1252", "nothing-here", 200, "No other keyword"},
    };
    // Each term is asked twice, through the local service and directly with the code page header,
    // and the bodies must be equal byte for byte. The 400 and 414 rows hold error pages to the
    // same rule.
    for (const auto& c : cases) {
        const std::string target = SuggestionOf(In(c.codePage, c.termUtf8));
        const SAnswerText local = Get(c.local.Port(), target);
        const SAnswerText direct =
            Get(team.Port(), target, std::string(kCodePageHeader) + ": " + c.codePage + "\r\n");
        EXPECT_EQ(local.status, c.status) << c.termUtf8 << "\n" << local.body;
        EXPECT_EQ(local.body, direct.body) << c.termUtf8;
        EXPECT_TRUE(Has(local.head, "charset=windows-" + c.codePage)) << local.head;
        std::string shown;
        // Stops the test on failure, since the converted text would be of no use to the check
        // after it.
        ASSERT_TRUE(CCodePage::ForPages(c.codePage).ToUtf8(local.body, shown)) << c.termUtf8;
        EXPECT_TRUE(Has(shown, c.shows)) << c.termUtf8 << "\n" << shown;
    }
    // The team's own page, without the header, stays in its own code page.
    const SAnswerText own = Get(team.Port(), SuggestionOf("caf\xC3\xA9"));
    // The header applies to its own request only: after all the requests for other pages, one
    // without it gets UTF-8 again.
    EXPECT_TRUE(Has(own.head, "charset=utf-8")) << own.head;
    EXPECT_TRUE(Has(own.body, "caf\xC3\xA9 cr\xC3\xA8me"));
    // A code page the service does not serve: an error page, in the service's own.
    const SAnswerText unknown =
        Get(team.Port(), SuggestionOf("dog"), std::string(kCodePageHeader) + ": 437\r\n");
    EXPECT_EQ(unknown.status, 400);
    EXPECT_TRUE(Has(unknown.body, "X-Tarvelo-Codepage")) << unknown.body;
}

TEST(Upstream, AnUpstreamThatFailsGivesTheUsualOutcomeAndALogLine) {
    CScratch scratch;
    const struct {
        const char* what;
        std::optional<EFake> fake; // none: nothing listens
        const char* logged;
    } cases[] = {
        {"down", std::nullopt, "refused the connection"},
        {"never answers", EFake::Silent, "did not answer within the time limit"},
        {"trickles", EFake::Trickle, "did not answer within the time limit"},
        {"garbage", EFake::Garbage, "answered something that is not HTTP"},
        {"closes at once", EFake::ClosesAtOnce, "closed the connection without answering"},
        {"breaks off", EFake::BreaksOff, "broke off its answer"},
        {"chunks", EFake::Chunked, "answered in chunks (Transfer-Encoding)"},
        {"oversized", EFake::Oversized,
         "answered a page of 100001 bytes, more than the 100000 taken"},
        {"a redirect", EFake::Redirect, "answered the suggestion page with HTTP 302"},
        {"a proxy's own error page", EFake::OtherCharset,
         "answered the suggestion page with \"text/html\", not the page in windows-1251"},
    };
    // Declared before the local services and so destroyed after them, which keeps each fake
    // running until its client has stopped.
    std::vector<std::unique_ptr<CFakeUpstream>> fakes;
    std::vector<std::unique_ptr<CServe>> locals;
    int port = 18780;
    for (const auto& c : cases) {
        const int upstream = port++;
        // The case in which nothing listens still adds an empty pointer and still uses up a port,
        // so that the port numbers follow from the index: case 3 has its upstream on 18786 and its
        // local service on 18787.
        fakes.push_back(c.fake ? std::make_unique<CFakeUpstream>(upstream, *c.fake) : nullptr);
        locals.push_back(std::make_unique<CServe>(
            scratch, "local" + std::to_string(upstream), port++, "",
            "--upstream http://127.0.0.1:" + std::to_string(upstream) + " --codepage 1251"));
    }
    // Side by side: each waits out the time limit at most once.
    std::vector<std::future<SAnswerText>> answers;
    // The lambda holds a reference to the vector's element, which stays valid because nothing is
    // added to locals once the requests have started.
    for (const auto& local : locals)
        answers.push_back(std::async(std::launch::async,
                                     [&local] { return Get(local->Port(), SuggestionOf("dog")); }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ExpectTheUsualFailure(answers[i].get(), cases[i].what);
        // Works the upstream's port out again from the index, so the order of the cases and the
        // two increments above must stay in step with it.
        const std::string upstream = "http://127.0.0.1:" + std::to_string(18780 + 2 * i);
        EXPECT_TRUE(locals[i]->LogSays("the team service " + upstream + " " + cases[i].logged))
            << cases[i].what << "\n"
            << locals[i]->Log();
    }
    // All are signalled before the first destructor waits, so their shutdowns overlap instead of
    // adding up.
    for (const auto& local : locals)
        local->Signal();
}

TEST(Upstream, KeepsOneConnectionAndSendsTheToken) {
    CScratch scratch;
    CFakeUpstream fake(18744, EFake::Good);
    const std::string token(64, 'a');
    // The newline belongs to the file, not to the token: the header checked below ends right after
    // the 64 characters.
    const std::string tokenFile = scratch.Write("team.token", token + "\n");
    // With a single worker thread the number of upstream connections cannot depend on which thread
    // happened to take a request.
    CServe local(scratch, "local", 18745, "",
                 "--upstream http://127.0.0.1:18744 --token-file " + tokenFile +
                     " --codepage 1251 --threads 1");
    // Methods no page takes are answered here, never sent on.
    for (const char* method : {"PUT", "DELETE", "OPTIONS"})
        EXPECT_EQ(Exchange(local.Port(), std::string(method) + " " + SuggestionOf("x") +
                                             " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                             "Content-Length: 0\r\nConnection: close\r\n\r\n")
                      .status,
                  405)
            << method;
    // Zero also shows that starting the service opens no connection by itself; the first one comes
    // with the first page asked for.
    EXPECT_EQ(fake.Connections(), 0);
    // The terms differ so that no kept answer can stand in for a request. Each Get opens a new
    // connection to the local service, yet only one leads on to the upstream.
    for (const char* term : {"one", "two", "three", "four"})
        EXPECT_EQ(Get(local.Port(), SuggestionOf(term)).body, "<html>a page</html>") << term;
    EXPECT_EQ(fake.Connections(), 1);
    const std::string requests = fake.Requests();
    EXPECT_TRUE(Has(requests, "GET /d/searchinventory/suggestion/?term=four HTTP/1.1\r\n"));
    EXPECT_TRUE(Has(requests, "Authorization: Bearer " + token + "\r\n")) << requests;
    // The local service sends the full label here, while the tests send the bare number to a team
    // service; both name the same page.
    EXPECT_TRUE(Has(requests, std::string(kCodePageHeader) + ": windows-1251\r\n")) << requests;
    EXPECT_TRUE(Has(requests, "Host: 127.0.0.1:18744\r\n")) << requests;
}

TEST(Upstream, AnAnswerIsKeptForItsLifetime) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kTeamRows);
    auto team = std::make_unique<CServe>(scratch, "team", 18723, "--db " + db, "--codepage 1252");
    CServe local(scratch, "local", 18724, "", "--upstream http://127.0.0.1:18723 --codepage 1252");
    const std::string asked = SuggestionOf("dog");
    const SAnswerText first = Get(local.Port(), asked);
    // Asked now only so that it is kept: the comparison after the team's service has stopped needs
    // an earlier answer for this page as well.
    const SAnswerText help = Get(local.Port(), "/help");
    ASSERT_EQ(first.status, 200);
    team->Stop();
    // Must hold before going on: if the team's service still answered, equal pages would prove
    // nothing about the cache.
    ASSERT_FALSE(SomethingListens("127.0.0.1", 18723));
    const SAnswerText again = Get(local.Port(), asked);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(Get(local.Port(), "/help").body, help.body);
    // What was never asked cannot come from the cache.
    ExpectTheUsualFailure(Get(local.Port(), SuggestionOf("food")), "never asked", "windows-1252");
}

TEST(Upstream, TheBrowserPagesAndAnImportGoToTheTeamsInventory) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kTeamRows);
    CServe team(scratch, "team", 18725, "--db " + db, "--codepage 1252");
    CServe one(scratch, "one", 18726, "", "--upstream http://127.0.0.1:18725 --codepage 1251");
    CServe other(scratch, "other", 18727, "", "--upstream http://127.0.0.1:18725 --codepage 1252");
    for (const char* target :
         {"/", "/help", "/about", "/imports", "/search?q=dog", "/search.csv?q=dog"}) {
        // The two services run with different code pages, 1251 and 1252, and the browser's pages
        // are still equal: they do not follow the code page of the suggestion page.
        const SAnswerText local = Get(one.Port(), target), direct = Get(team.Port(), target);
        EXPECT_EQ(local.status, 200) << target;
        EXPECT_EQ(local.body, direct.body) << target;
    }
    EXPECT_TRUE(Has(Get(one.Port(), "/search.csv?q=dog").body, "dog food bowl"));
    // The Import page as the browser gets it from this PC's service, its token the team's.
    const std::string form = Get(one.Port(), "/import").body;
    const std::size_t at = form.find("name=\"token\" value=\"");
    ASSERT_NE(at, std::string::npos) << form;
    // The text searched for is 20 characters long, so the token starts 20 further on and takes 64.
    // The POST below needs it, and it comes from the team's service through the local one.
    const std::string token = form.substr(at + 20, 64);
    const std::string boundary = "----tarvelo-upstream-test";
    // The line break before each boundary belongs to the boundary, not to the content, so the file
    // ends with the newline after 900. The closing boundary carries two more dashes.
    const std::string body = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + token +
                             "\r\n--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"files\"; "
                             "filename=\"team.csv\"\r\nContent-Type: text/csv\r\n\r\n"
                             "Keyword,Volume\nzebra crossing,4400\nzebra print,900\n\r\n--" +
                             boundary + "--\r\n";
    const auto post = [&](int port, const std::string& origin) {
        return Exchange(port, "POST /import HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                  "\r\nOrigin: " + origin +
                                  "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                                  "\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
    };
    // From a page of another site: refused here, never sent on.
    const SAnswerText foreign = post(one.Port(), "http://evil.example");
    EXPECT_EQ(foreign.status, 403) << foreign.body;
    // Read from the file itself, not through a service, so the refusal is shown to have left the
    // inventory unchanged.
    EXPECT_EQ(StoredRows(db).size(), kTeamRows.size());
    // The origin names the local service, the address the browser sees, although the import is
    // carried out by the team's service on another port.
    const SAnswerText imported = post(one.Port(), "http://127.0.0.1:18726");
    EXPECT_EQ(imported.status, 200) << imported.body;
    EXPECT_TRUE(Has(imported.body, "2 keywords new")) << imported.body;
    EXPECT_EQ(StoredRows(db).size(), kTeamRows.size() + 2);
    // The other PC's service shows the rows imported through the first.
    const SAnswerText seen = Get(other.Port(), SuggestionOf("zebra"));
    EXPECT_EQ(seen.status, 200);
    EXPECT_TRUE(Has(seen.body, "zebra crossing</a>")) << seen.body;
    EXPECT_TRUE(Has(Get(other.Port(), "/search?q=zebra").body, "zebra print"));
}

TEST(Upstream, StatusShowsTheUpstreamAndWhetherItAnswers) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kTeamRows);
    auto team = std::make_unique<CServe>(scratch, "team", 18728, "--db " + db, "--codepage 1252");
    CServe local(scratch, "local", 18729, "", "--upstream http://127.0.0.1:18728 --codepage 1251");
    const SRun answers = Suggest(scratch, "status --listen 127.0.0.1:18729");
    EXPECT_EQ(answers.status, 0) << answers.out;
    EXPECT_TRUE(Has(answers.out, "upstream: http://127.0.0.1:18728")) << answers.out;
    // The program asks the local service alone, yet the line names the team's inventory, its
    // address and its eight keywords, which the local service can only have from its upstream.
    EXPECT_TRUE(Has(answers.out, db + " at http://127.0.0.1:18728 (8 keywords)")) << answers.out;
    EXPECT_TRUE(Has(answers.out, "code page: windows-1251")) << answers.out;
    team->Stop();
    const SRun down = Suggest(scratch, "status --listen 127.0.0.1:18729");
    // The local service is still running here; the exit status 4 reports that its upstream is not.
    EXPECT_EQ(down.status, 4) << down.out;
    EXPECT_TRUE(Has(down.out, "problem: the team service http://127.0.0.1:18728 refused the "
                              "connection"))
        << down.out;
    EXPECT_EQ(Get(local.Port(), "/status").status, 502);
}

TEST(Upstream, MistakenOptionsAreRefused) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kTeamRows);
    const std::string good = scratch.Write("good.token", std::string(64, 'b') + "\n");
    // The right length but not hex digits, so it is the content that gets this token refused, not
    // its size.
    const std::string bad = scratch.Write("bad.token", std::string(64, 'g') + "\n");
    const std::string listen = " --listen 127.0.0.1:18746";
    const struct {
        std::string arguments;
        int status;
        std::string says;
    } cases[] = {
        {"--db " + db + " serve --upstream http://127.0.0.1:18747" + listen, 2,
         "--db and --upstream together"},
        {"serve --upstream ftp://127.0.0.1:18747" + listen, 2, "wants http://"},
        {"serve --upstream http://127.0.0.1:99999" + listen, 2, "wants http://"},
        {"serve --upstream http://user@127.0.0.1:18747" + listen, 2, "wants http://"},
        {"serve --upstream https://team.example" + listen, 2, "https:// is not spoken"},
        {"serve --upstream http://127.0.0.1:18747 --token-over-http" + listen, 2, "--token-file"},
        {"serve --upstream http://127.0.0.1:18747 --token-file " + bad + listen, 2,
         "does not hold a token"},
        {"serve --upstream http://127.0.0.1:18747 --token-file " + scratch.Path("none") + listen, 2,
         "cannot read the token file"},
        {"serve --upstream http://192.0.2.1:8631 --token-file " + good + listen, 2,
         "not sending the token"},
    };
    for (const auto& c : cases) {
        // None of these commands asks for --background, so one that was accepted by mistake would
        // go on serving and hold the test here instead of returning.
        const SRun run = Suggest(scratch, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
        EXPECT_TRUE(Has(run.out, c.says)) << c.arguments << "\n" << run.out;
    }
    EXPECT_FALSE(SomethingListens("127.0.0.1", 18746));
}

TEST(Upstream, DroppedFilesGoThroughThisPCsServiceToTheTeam) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, kTeamRows);
    CServe team(scratch, "team", 18748, "--db " + db, "--codepage 1252");
    CServe local(scratch, "local", 18749, "", "--upstream http://127.0.0.1:18748 --codepage 1251");
    // An empty answer is how a service that has an inventory of its own is told apart from one
    // that passes requests on.
    EXPECT_EQ(UpstreamOfService("127.0.0.1", 18749), "http://127.0.0.1:18748");
    EXPECT_EQ(UpstreamOfService("127.0.0.1", 18748), "");
    const std::string file =
        scratch.Write("dropped.csv", "Keyword,Volume\nyak wool,320\nyak milk,110\n");
    // The upload runs inside the test process and prints its report to standard output, so the
    // output must be captured before the call and collected after it.
    testing::internal::CaptureStdout();
    EXPECT_EQ(UploadThroughService("127.0.0.1", 18749, {file}), 0);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Has(report, "dropped.csv")) << report;
    EXPECT_TRUE(Has(report, "imported 2, skipped 0")) << report;
    EXPECT_TRUE(Has(Get(local.Port(), SuggestionOf("yak")).body, "yak wool</a>"));
    // A file that cannot be read: nothing sent.
    testing::internal::CaptureStderr();
    EXPECT_EQ(UploadThroughService("127.0.0.1", 18749, {scratch.Path("none.csv")}), 1);
    EXPECT_TRUE(Has(testing::internal::GetCapturedStderr(), "cannot read"));
    // Still only the two rows of the first upload: the unreadable file added nothing.
    EXPECT_EQ(StoredRows(db).size(), kTeamRows.size() + 2);
}
