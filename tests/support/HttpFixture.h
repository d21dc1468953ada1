#pragma once

#include <winsock2.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP/1.1 server on 127.0.0.1 inside the test process, so Windows tests can point WinINet at
// a service whose every answer they control. Each connection is served on a thread of its own,
// several at once; connections are kept open between requests unless a reply is close-delimited.
//
// Requests are logged when they arrive, before Hold() or a reply's delay keeps them waiting, so a
// test can wait for N arrivals and then decide when they are answered.
class CHttpFixture {
public:
    struct Reply {
        std::string body; // any bytes, NULs included
        int status = 200;
        enum class Framing { Length, Chunked, Close } framing = Framing::Length;
        unsigned delayMs = 0;
    };

    // Listens at once; throws std::runtime_error if the port cannot be had.
    explicit CHttpFixture(unsigned short port);
    ~CHttpFixture();
    CHttpFixture(const CHttpFixture&) = delete;
    CHttpFixture& operator=(const CHttpFixture&) = delete;

    // "http://127.0.0.1:PORT", the root to put in front of a request target.
    std::string Root() const;

    // The reply for a raw request target (exact bytes, as the request line carries it), and the
    // reply for every other target (by default 200 with an empty body).
    void SetReply(const std::string& target, Reply reply);
    void SetDefaultReply(Reply reply);

    // Requests arriving after Hold() wait unanswered until Release().
    void Hold();
    void Release();

    // Closes the listener and every connection; later connection attempts are refused.
    // Requests still waiting are dropped unanswered.
    void Stop();

    std::vector<std::string> Targets() const;
    std::vector<std::string> Heads() const; // request line and headers, up to the blank line
    size_t RequestCount() const;
    // True as soon as at least count requests have arrived; false after timeoutMs without.
    bool WaitForRequests(size_t count, unsigned timeoutMs) const;

private:
    void AcceptConnections();
    void Serve(SOCKET connection);
    bool ReadHead(SOCKET connection, WSAEVENT event, std::string& pending, std::string& head) const;
    bool Receive(SOCKET connection, WSAEVENT event, std::string& pending) const;
    bool SendAll(SOCKET connection, WSAEVENT event, const std::string& bytes) const;
    bool WaitForSocket(WSAEVENT event) const;
    Reply Arrived(const std::string& head);
    bool WaitForRelease() const;

    unsigned short m_nPort;
    SOCKET m_listener = INVALID_SOCKET;
    HANDLE m_hStopped;  // manual reset: set once by Stop()
    HANDLE m_hReleased; // manual reset: cleared by Hold(), set by Release()
    std::thread m_acceptor;
    std::vector<std::thread> m_connections; // touched by the acceptor thread only, until Stop()

    mutable std::mutex m_lock; // guards the replies and the request log
    mutable std::condition_variable m_arrived;
    std::map<std::string, Reply> m_replies;
    Reply m_defaultReply;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_heads;
};
