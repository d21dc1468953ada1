#pragma once

// The client of the team's service (serve --upstream URL): HTTP/1.1 over the platform's sockets,
// one kept-alive connection per server thread, every request bounded as a whole by a deadline
// (connecting, sending and reading the answer, however slowly its bytes come).

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo {

// The longest a request to the upstream takes before it counts as failed.
constexpr int kUpstreamTimeoutSeconds = 10;
// An upload is imported before it is answered, which takes as long as its files are large.
constexpr int kUploadTimeoutSeconds = 600;
// The most of an answer's status line and headers read.
constexpr std::size_t kMaxUpstreamHeaderBytes = 65536;

// http://HOST[:PORT][/PREFIX], the prefix put before every target.
struct SUpstreamUrl {
    std::string host; // without brackets
    int port = 80;
    std::string prefix; // "" or "/path" without a trailing "/"
    // As Host headers and origins write it: "host:port", an IPv6 address in brackets.
    std::string HostHeader() const;
    // "http://host:port" and the prefix.
    std::string Text() const;
};

// False with why (for the user) when url is not an http:// URL this client can ask.
bool ParseUpstreamUrl(const std::string& url, SUpstreamUrl& parsed, std::string& why);

struct SUpstreamRequest {
    std::string method = "GET";
    std::string target; // the raw target, as it came to this service
    std::vector<std::pair<std::string, std::string>> headers; // besides Host and Authorization
    std::string body;
    std::size_t maxBody = 0; // an answer's body beyond this fails the request
    int timeoutSeconds = 0;  // 0: the client's
};

struct SUpstreamAnswer {
    int status = 0;
    std::map<std::string, std::string> headers; // by their names in lower case
    std::string body;
    std::string Header(const std::string& lowerName) const;
};

class CUpstreamClient {
public:
    // token: sent as "Authorization: Bearer TOKEN" on every request, "" for none.
    CUpstreamClient(SUpstreamUrl url, std::string token,
                    int timeoutSeconds = kUpstreamTimeoutSeconds);
    CUpstreamClient(const CUpstreamClient&) = delete;
    CUpstreamClient& operator=(const CUpstreamClient&) = delete;

    const SUpstreamUrl& Url() const { return m_url; }
    // False with why ("refused the connection", "did not answer within 10 s", ...). A GET on a
    // kept-alive connection that the upstream closed meanwhile is sent again on a new one.
    bool Fetch(const SUpstreamRequest& request, SUpstreamAnswer& answer, std::string& why) const;
    // How many connections were opened so far.
    std::uint64_t ConnectionsOpened() const { return m_opened.load(); }

private:
    SUpstreamUrl m_url;
    std::string m_strToken;
    int m_nTimeoutSeconds;
    std::uint64_t m_id; // this client among others, for the threads' kept connections
    mutable std::atomic<std::uint64_t> m_opened{0};
};

} // namespace tarvelo
