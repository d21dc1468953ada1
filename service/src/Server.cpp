#include "service/src/Server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <httplib.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelo {

CHttpServer::CHttpServer(const CSuggestService& service, int threads)
    : m_service(service), m_server(std::make_unique<httplib::Server>()) {
    const std::size_t poolSize = threads > 0 ? static_cast<std::size_t>(threads) : 32;
    m_server->new_task_queue = [poolSize] { return new httplib::ThreadPool(poolSize); };
    m_server->set_tcp_nodelay(true);
    // The library listens with a queue of 5 connections; remember the listening socket to
    // give it a longer queue once bound (a short queue drops connections under load).
    m_server->set_socket_options([this](int fd) {
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_nListenSocket = fd;
    });
    m_server->set_keep_alive_max_count(1000);
    m_server->set_keep_alive_timeout(5);
    m_server->set_read_timeout(5);
    m_server->set_write_timeout(5);
    m_server->set_payload_max_length(64 * 1024);
    m_server->set_pre_routing_handler([this](const httplib::Request& request,
                                             httplib::Response& response) {
        const SAnswer answer = m_service.Handle(request.method, request.target);
        response.status = answer.status;
        if (!answer.location.empty())
            response.set_header("Location", answer.location);
        response.set_header("Cache-Control", "no-store");
        response.set_content(answer.body, answer.contentType.c_str());
        return httplib::Server::HandlerResponse::Handled;
    });
    m_server->set_error_handler([this](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty())
            return;
        const char* why = response.status == 414
                              ? "The request target is too long."
                              : "The request is malformed: it is not a well-formed HTTP request line "
                                "and headers.";
        const SAnswer answer = m_service.ErrorAnswer(response.status, why);
        response.set_content(answer.body, answer.contentType.c_str());
    });
    m_server->set_exception_handler(
        [this](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            const SAnswer answer = m_service.ErrorAnswer(500, "The request failed inside the service.");
            response.status = 500;
            response.set_content(answer.body, answer.contentType.c_str());
        });
}

CHttpServer::~CHttpServer() = default;

int CHttpServer::Bind(const std::string& host, int port) {
    const int bound = port == 0 ? m_server->bind_to_any_port(host)
                                : (m_server->bind_to_port(host, port) ? port : -1);
    if (bound > 0 && m_nListenSocket >= 0)
        ::listen(m_nListenSocket, SOMAXCONN);
    return bound;
}

bool CHttpServer::Run() { return m_server->listen_after_bind(); }

void CHttpServer::Stop() { m_server->stop(); }

bool CHttpServer::IsRunning() const { return m_server->is_running(); }

bool SomethingListens(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool listens = false;
    for (addrinfo* at = found; at && !listens; at = at->ai_next) {
        const int fd = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (fd < 0)
            continue;
        listens = connect(fd, at->ai_addr, at->ai_addrlen) == 0;
        close(fd);
    }
    freeaddrinfo(found);
    return listens;
}

} // namespace tarvelo
