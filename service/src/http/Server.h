#pragma once

// The HTTP side of the service, on GNU libmicrohttpd: a pool of threads, each with its own
// epoll loop. Every request goes to CSuggestService with its raw request target as it came
// on the request line (MHD's URI log callback sees it before any decoding), so "#", "+" and
// "&" in the term arrive unchanged. Requests the library itself cannot take (a request line
// or headers beyond its memory limit, a malformed request line) get its own short error
// answers (400, 414, 431) and never reach the service. Connections stay open for the next
// request (HTTP/1.1 keep-alive and pipelining) unless the client asks to close them.
//
// A POST's body is read as it streams in (RequestBody.h): its form's fields, and each uploaded
// file into a temporary file beside the inventory, within the upload limits (413 beyond them,
// answered at once). A POST the service refuses by its headers alone gets its answer before
// the body is read.
//
// In front of a team's service (SetUpstream()), every request that passes these checks goes
// to the upstream instead (UpstreamProxy.h), a POST's body as it came, within the same limit.

#include "service/src/http/RequestBody.h"
#include "service/src/http/Service.h"

#include <condition_variable>
#include <mutex>
#include <string>

struct MHD_Daemon;

namespace tarvelo {

class CUpstreamProxy;

class CHttpServer {
public:
    // threads 0: one per processor.
    CHttpServer(CSuggestService& service, int threads);
    ~CHttpServer();
    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    // Listens and starts serving; port 0 takes any free port. Returns the port, or -1.
    int Bind(const std::string& host, int port);
    // Blocks until Stop(); false if the server never started.
    bool Run();
    void Stop();
    bool IsRunning() const;

    // Only requests naming a host the service answers to get through (Access.h: loopback
    // hosts unless told more), so a web page cannot reach the inventory through the browser by
    // DNS rebinding; requests from other hosts need the service's token.
    CSuggestService& Service() const { return m_service; }

    // Every request but for the status page goes to the upstream through proxy (and POSTs
    // once this service's own checks of their headers pass); before Bind().
    void SetUpstream(CUpstreamProxy* proxy) { m_upstream = proxy; }
    CUpstreamProxy* Upstream() const { return m_upstream; }

    // The most a POST may upload; before Bind().
    void SetUploadLimits(const SUploadLimits& limits);
    const SUploadLimits& UploadLimits() const { return m_limits; }

private:
    CSuggestService& m_service;
    unsigned m_nThreads;
    SUploadLimits m_limits;
    CUpstreamProxy* m_upstream = nullptr;
    MHD_Daemon* m_daemon = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_bStopping = false;
};

// A Host header's name (lower case; an IPv6 address keeps its brackets) and port (0: none).
// False when it has no name or a port that is not 1-65535.
bool SplitHostHeader(const std::string& header, std::string& name, int& port);

// True when a Host header names this computer's loopback: "localhost", an address of
// 127.0.0.0/8 or "[::1]", each with or without a port. Case does not matter.
bool IsLoopbackHost(const std::string& host);

// The port tarvelo.exe asks, unless --listen or --port names another.
inline constexpr int kDefaultPort = 8631;

// Reads --listen: "HOST", "HOST:PORT", "[IPv6]", "[IPv6]:PORT" or a bare IPv6 address.
// Without a port, defaultPort. False when it is none of these or the port is out of range.
bool ParseListen(const std::string& listen, int defaultPort, std::string& host, int& port);
// What a --listen that ParseListen refuses is told: "--listen wants ..., not "LISTEN"".
std::string ListenMistake(const std::string& listen);

// Whether listening on host reaches this computer only: it is (or its name resolves to) a
// loopback address.
bool IsLoopbackListen(const std::string& host);

// The host as a URL or a Host header spells it: an IPv6 address in brackets.
std::string UrlHost(const std::string& host);

} // namespace tarvelo
