#pragma once

// The HTTP side of the service, on GNU libmicrohttpd: a pool of threads, each with its own
// epoll loop. Every request goes to CSuggestService with its raw request target as it came
// on the request line (MHD's URI log callback sees it before any decoding), so "#", "+" and
// "&" in the term arrive unchanged. Requests the library itself cannot take (a request line
// or headers beyond its memory limit, a malformed request line) get its own short error
// answers (400, 414, 431) and never reach the service.

#include "service/src/Service.h"

#include <condition_variable>
#include <mutex>
#include <string>

struct MHD_Daemon;

namespace tarvelo {

class CHttpServer {
public:
    // threads 0: one per processor.
    CHttpServer(const CSuggestService& service, int threads);
    ~CHttpServer();
    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    // Listens and starts serving; port 0 takes any free port. Returns the port, or -1.
    int Bind(const std::string& host, int port);
    // Blocks until Stop(); false if the server never started.
    bool Run();
    void Stop();
    bool IsRunning() const;

    const CSuggestService& Service() const { return m_service; }

private:
    const CSuggestService& m_service;
    unsigned m_nThreads;
    MHD_Daemon* m_daemon = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_bStopping = false;
};

} // namespace tarvelo
