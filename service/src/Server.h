#pragma once

// The HTTP side of the service, on cpp-httplib: every request goes to CSuggestService with
// its raw target; errors the library finds itself (a malformed request line, a target over
// its own limit) get the service's error pages too.

#include "service/src/Service.h"

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace tarvelo {

class CHttpServer {
public:
    CHttpServer(const CSuggestService& service, int threads);
    ~CHttpServer();

    // Binds and listens; port 0 takes any free port. Returns the port, or -1 (errno set).
    int Bind(const std::string& host, int port);
    // Serves until Stop(); false if it could not run.
    bool Run();
    void Stop();
    bool IsRunning() const;

private:
    const CSuggestService& m_service;
    std::unique_ptr<httplib::Server> m_server;
    int m_nListenSocket = -1;
};

// True when something accepts TCP connections at host:port.
bool SomethingListens(const std::string& host, int port);

} // namespace tarvelo
