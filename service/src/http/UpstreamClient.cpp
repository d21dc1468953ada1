/*
 * Sends HTTP/1.1 requests to the upstream over non-blocking sockets, with the socket waits of one
 * request sharing a single deadline. Fetch builds the request text, takes an idle connection or
 * opens one, sends, and has ReadAnswer split what comes back into status, headers and body. A
 * connection that may carry another request goes into a thread-local map under the client's id, so
 * threads share no socket and need no lock. Fetch reports a failure as false with the reason in
 * why. ParseUpstreamUrl supplies the parts of the URL that Connect and RequestText work from.
 */
#include "service/src/http/UpstreamClient.h"

#include "service/src/platform/Sockets.h"
#include "service/src/text/Text.h"

#include <chrono>
#include <cstring>

namespace tarvelo {
namespace {

using Clock = std::chrono::steady_clock;

// Strips only spaces and tabs, the white space HTTP allows around a header's value.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Each server thread's kept-alive connections, one per client; closed when the thread ends.
struct SKeptConnections {
    // Keyed by the client's m_id rather than its address, which a later client could be given
    // again.
    std::map<std::uint64_t, socket_t> sockets;
    ~SKeptConnections() {
        for (const auto& kept : sockets)
            CloseSocket(kept.second);
    }
};
thread_local SKeptConnections t_kept;

// The entry leaves the map before the socket is used, so a connection in use is not listed as idle
// too. Fetch then closes it or stores it again.
socket_t TakeKept(std::uint64_t client) {
    const auto kept = t_kept.sockets.find(client);
    if (kept == t_kept.sockets.end())
        return kNoSocket;
    const socket_t fd = kept->second;
    t_kept.sockets.erase(kept);
    return fd;
}

// Waits until the socket can be read (or written), at most until the deadline; false then.
bool WaitFor(socket_t fd, bool write, Clock::time_point deadline) {
    // Worked out anew at each wait, so repeated waits share one deadline instead of each getting
    // the full time.
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    // A deadline already past must not reach select, which rejects a negative time.
    if (left.count() <= 0)
        return false;
    fd_set set, failed;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    FD_ZERO(&failed);
#ifdef _WIN32
    // Windows reports a connection that failed in the exception set, not the write set.
    if (write)
        FD_SET(fd, &failed);
#endif
    // Whole seconds and the remaining microseconds: 2500000 left gives 2 and 500000.
    timeval limit{static_cast<long>(left.count() / 1000000),
                  static_cast<long>(left.count() % 1000000)};
    // An error of select counts as not ready, like a timeout. True says only that something
    // happened on the socket; the caller finds out what by its next call.
    return select(static_cast<int>(fd + 1), write ? nullptr : &set, write ? &set : nullptr,
                  &failed, &limit) > 0;
}

// A connection to the upstream made before the deadline, or kNoSocket with why.
socket_t Connect(const SUpstreamUrl& url, Clock::time_point deadline, std::string& why) {
    // The address family stays open, so the list may hold IPv6 and IPv4 addresses; they are tried
    // in order until one connects.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(url.host.c_str(), std::to_string(url.port).c_str(), &hints, &found) != 0) {
        why = "its host name " + url.host + " is not known";
        return kNoSocket;
    }
    socket_t fd = kNoSocket;
    // Set in advance as the reason for a failure, and replaced if a wait runs out. It stays set
    // after a success too, so why counts only with kNoSocket.
    why = "refused the connection (nothing listens there)";
    for (addrinfo* at = found; at && fd == kNoSocket; at = at->ai_next) {
        fd = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (fd == kNoSocket)
            continue;
        // Must come before connect, which would otherwise block for as long as the system likes
        // instead of until the deadline.
        SetNonBlocking(fd);
        bool connected = connect(fd, at->ai_addr, static_cast<socklen_t>(at->ai_addrlen)) == 0;
        if (!connected && SocketWouldWait()) {
            if (!WaitFor(fd, true, deadline)) {
                why = "did not take the connection within the time limit";
            } else {
                // A writable socket only means that the attempt has ended. SO_ERROR tells how: 0
                // when connected, else the error.
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
                connected = error == 0;
            }
        }
        if (!connected) {
            CloseSocket(fd);
            fd = kNoSocket;
        }
    }
    freeaddrinfo(found);
    return fd;
}

// send may take only part of the bytes, so sent moves on by what was taken and the rest is offered
// again. A full send buffer is waited out; any other result ends the attempt.
bool SendAll(socket_t fd, const std::string& bytes, Clock::time_point deadline) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const int n =
            send(fd, bytes.data() + sent, static_cast<int>(bytes.size() - sent), kSendFlags);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && SocketWouldWait() && WaitFor(fd, true, deadline))
            continue;
        else
            return false;
    }
    return true;
}

// What one read found: bytes, the end of the stream, or nothing before the deadline.
enum class ERead { Bytes, End, Late, Failed };

ERead ReadSome(socket_t fd, std::string& into, Clock::time_point deadline) {
    char buffer[16384];
    for (;;) {
        // Reading comes first and waiting second, so bytes that have already arrived cost no
        // select. After a successful wait the loop reads again.
        const int n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return ERead::Bytes;
        }
        if (n == 0)
            return ERead::End;
        if (!SocketWouldWait())
            return ERead::Failed;
        if (!WaitFor(fd, false, deadline))
            return ERead::Late;
    }
}

// Reads the status line and headers of "HTTP/1.x NNN ..." into answer; false when they are not.
bool ParseHead(const std::string& head, SUpstreamAnswer& answer, bool& http11) {
    // The shortest head is 12 characters, as in "HTTP/1.1 200": the minor version is at index 7, a
    // space at 8 and the code at 9 to 11. The size test keeps the fixed indexes below in range.
    if (head.rfind("HTTP/1.", 0) != 0 || head.size() < 12 || head[8] != ' ')
        return false;
    http11 = head[7] == '1';
    const std::string code = head.substr(9, 3);
    if (code.find_first_not_of("0123456789") != std::string::npos)
        return false;
    answer.status = std::stoi(code);
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        // The head comes without its closing blank line, so the last header has no "\r\n" after
        // it. end is then npos, substr stops at the end of the text, and at = end finishes the
        // loop.
        const std::size_t end = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, end - at - 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        // Names are stored in lower case because Header looks them up that way. When a name is
        // repeated, its last value stays.
        answer.headers[AsciiLower(line.substr(0, colon))] = Trimmed(line.substr(colon + 1));
        at = end;
    }
    // Three digits can still be too low a status, such as "099".
    return answer.status >= 100;
}

// What Fetch needs to know besides success: sawBytes decides whether a request may be repeated,
// keep whether the socket is stored or closed.
struct SExchange {
    bool sawBytes = false; // the upstream sent something
    bool keep = false;     // the connection may carry the next request
};

// Reads one answer. The body's length is its Content-Length, or else the rest of the stream.
bool ReadAnswer(socket_t fd, const SUpstreamRequest& request, Clock::time_point deadline,
                SUpstreamAnswer& answer, SExchange& exchange, std::string& why) {
    std::string bytes;
    std::size_t headEnd = std::string::npos;
    // Turns a read that brought no bytes into a reason, and returns false so that callers can
    // return its result directly. For a stream that ended or failed, bytes tells silence from an
    // answer cut short.
    const auto late = [&](ERead read) {
        why = read == ERead::Late ? "did not answer within the time limit"
              : bytes.empty()     ? "closed the connection without answering"
                                  : "broke off its answer";
        return false;
    };
    while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
        if (bytes.size() > kMaxUpstreamHeaderBytes) {
            why = "answered something that is not HTTP (no end of its headers)";
            return false;
        }
        const ERead read = ReadSome(fd, bytes, deadline);
        // Noted before the failure return below, since Fetch repeats a request only when nothing
        // at all came back.
        exchange.sawBytes = !bytes.empty();
        if (read != ERead::Bytes)
            return late(read);
    }
    bool http11 = false;
    if (!ParseHead(bytes.substr(0, headEnd), answer, http11)) {
        why = "answered something that is not HTTP";
        return false;
    }
    if (!answer.Header("transfer-encoding").empty()) {
        why = "answered in chunks (Transfer-Encoding), which this client does not read";
        return false;
    }
    // The read that completed the headers may have brought the start of the body as well; the 4
    // skips the blank line's "\r\n\r\n".
    answer.body = bytes.substr(headEnd + 4);
    const std::string length = answer.Header("content-length");
    // These answers carry no body even if they state a Content-Length, so waiting for one would
    // run into the deadline.
    const bool noBody = request.method == "HEAD" || answer.status == 204 || answer.status == 304;
    const bool known = noBody || !length.empty();
    // At most 15 digits, so std::stoull below cannot overflow or throw.
    if (!length.empty() &&
        (length.size() > 15 || length.find_first_not_of("0123456789") != std::string::npos)) {
        why = "answered a malformed Content-Length";
        return false;
    }
    // Without a length, one byte beyond the limit is wanted, which tells a body that just fits
    // from one too large. With maxBody 100, want is 101: a stream ending at 60 or 100 bytes is
    // accepted, one that reaches 101 is refused below.
    const std::size_t want = noBody           ? 0
                             : length.empty() ? request.maxBody + 1
                                              : std::stoull(length);
    if (!length.empty() && want > request.maxBody) {
        why = "answered a page of " + length + " bytes, more than the " +
              std::to_string(request.maxBody) + " taken";
        return false;
    }
    while (answer.body.size() < want) {
        const ERead read = ReadSome(fd, answer.body, deadline);
        // The end of the stream completes a body only when no length was stated. If Content-Length
        // says 100 and the stream ends after 40, the answer has been broken off and fails.
        if (read == ERead::End && length.empty())
            break;
        if (read != ERead::Bytes)
            return late(read);
    }
    if (answer.body.size() > request.maxBody) {
        why =
            "answered a page of more than the " + std::to_string(request.maxBody) + " bytes taken";
        return false;
    }
    // A read takes whatever has arrived, which can be more than want; for a HEAD request this
    // leaves the body empty.
    answer.body.resize(std::min(answer.body.size(), want));
    // Reuse needs a body whose end is known without closing the stream, and HTTP/1.1, where
    // connections stay open unless "Connection: close" is sent.
    exchange.keep = known && http11 && AsciiLower(answer.Header("connection")) != "close";
    return true;
}

std::string RequestText(const SUpstreamUrl& url, const std::string& token,
                        const SUpstreamRequest& request) {
    // The prefix goes straight before the target: "/team" and "/items?q=a" ask for
    // "/team/items?q=a".
    std::string text = request.method + " " + url.prefix + request.target +
                       " HTTP/1.1\r\nHost: " + url.HostHeader() + "\r\n";
    if (!token.empty())
        text += "Authorization: Bearer " + token + "\r\n";
    for (const auto& [name, value] : request.headers)
        text += name + ": " + value + "\r\n";
    // Stated even for an empty body, as 0, so the upstream knows where the request ends on a
    // connection that stays open.
    if (request.method == "POST")
        text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    return text + "\r\n" + request.body;
}

// Atomic, so clients constructed on different threads still get different ids.
std::atomic<std::uint64_t> g_nextClient{1};

} // namespace

// A colon in the host marks an IPv6 address, which needs brackets to set it apart from the port.
// Port 80 is left out as the default of http: "::1" with 8080 gives "[::1]:8080", with 80 just
// "[::1]".
std::string SUpstreamUrl::HostHeader() const {
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return port == 80 ? name : name + ":" + std::to_string(port);
}

std::string SUpstreamUrl::Text() const {
    return "http://" + HostHeader() + prefix;
}

// A missing header and an empty one both give "", so ReadAnswer treats an empty Content-Length as
// none.
std::string SUpstreamAnswer::Header(const std::string& lowerName) const {
    const auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
}

// why starts with the general message, which the plain false returns below rely on. parsed may be
// partly filled when the result is false.
bool ParseUpstreamUrl(const std::string& url, SUpstreamUrl& parsed, std::string& why) {
    why = "--upstream wants http://HOST[:PORT][/PATH], not \"" + url + "\"";
    const std::string lower = AsciiLower(url);
    if (lower.rfind("https://", 0) == 0) {
        why = "--upstream " + url +
              ": https:// is not spoken by this service; reach the team "
              "service over http:// (a loopback address, or a network you trust), see the "
              "README's \"A team's inventory\"";
        return false;
    }
    if (lower.rfind("http://", 0) != 0)
        return false;
    const std::string rest = url.substr(7);
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    parsed.prefix = slash == std::string::npos ? "" : rest.substr(slash);
    while (!parsed.prefix.empty() && parsed.prefix.back() == '/')
        parsed.prefix.pop_back();
    // Refuses user names, queries and fragments, and a space, which would split the request line.
    // The empty test also guards authority[0] and authority.back() below.
    if (authority.empty() || authority.find_first_of("@?#") != std::string::npos ||
        parsed.prefix.find_first_of("?# ") != std::string::npos)
        return false;
    std::string portText;
    if (authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        parsed.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return false;
            portText = authority.substr(close + 2);
        }
    } else {
        // An IPv6 address without brackets does not get through: "::1" leaves the host empty, and
        // "fe80::1" leaves ":1" as the port.
        const std::size_t colon = authority.find(':');
        parsed.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
    }
    parsed.port = 80;
    // The test for a last ':' catches "host:", where a port was begun but not given. Five digits
    // at most keep std::stoi in range; the return below refuses 0 and anything above 65535.
    if (!portText.empty() || authority.back() == ':') {
        if (portText.empty() || portText.size() > 5 ||
            portText.find_first_not_of("0123456789") != std::string::npos)
            return false;
        parsed.port = std::stoi(portText);
    }
    return !parsed.host.empty() && parsed.port >= 1 && parsed.port <= 65535;
}

CUpstreamClient::CUpstreamClient(SUpstreamUrl url, std::string token, int timeoutSeconds)
    : m_url(std::move(url)), m_strToken(std::move(token)), m_nTimeoutSeconds(timeoutSeconds),
      m_id(g_nextClient++) {}

bool CUpstreamClient::Fetch(const SUpstreamRequest& request, SUpstreamAnswer& answer,
                            std::string& why) const {
    // Fixed once before the loop, so a repeat on a new connection gets only the time that is left.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::seconds(request.timeoutSeconds > 0 ? request.timeoutSeconds
                                                                       : m_nTimeoutSeconds);
    const bool repeatable = request.method == "GET" || request.method == "HEAD";
    const std::string text = RequestText(m_url, m_strToken, request);
    // An upload never goes on a connection the upstream may be closing as it comes.
    socket_t fd = repeatable ? TakeKept(m_id) : kNoSocket;
    for (;;) {
        const bool reused = fd != kNoSocket;
        if (!reused) {
            fd = Connect(m_url, deadline, why);
            if (fd == kNoSocket)
                return false;
            // Counts connections made, not attempts. The counter is mutable and atomic because
            // Fetch is const and may run on several threads at once.
            ++m_opened;
        }
        // Cleared on each pass, so headers from a failed attempt cannot mix with those of the
        // next.
        answer = SUpstreamAnswer();
        SExchange exchange;
        const bool sent = SendAll(fd, text, deadline);
        if (sent && ReadAnswer(fd, request, deadline, answer, exchange, why)) {
            if (exchange.keep)
                t_kept.sockets[m_id] = fd;
            else
                CloseSocket(fd);
            return true;
        }
        CloseSocket(fd);
        // Makes the next pass connect anew. reused is then false, so a request is repeated at most
        // once.
        fd = kNoSocket;
        // A kept connection the upstream closed while it was idle: once more on a new one.
        if (!(reused && repeatable && !exchange.sawBytes && Clock::now() < deadline)) {
            // ReadAnswer gives its own reason when it fails, but SendAll gives none.
            if (!sent)
                why = "closed the connection while the request was sent";
            return false;
        }
    }
}

} // namespace tarvelo
