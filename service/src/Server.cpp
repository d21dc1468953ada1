/*
 * Runs a libmicrohttpd daemon whose requests CSuggestService answers. For each request
 * KeepRawTarget puts the target in a heap string, Answer reads it through the context pointer, and
 * ForgetRawTarget frees it when the request ends. Bind starts the daemon and must come before Run,
 * which returns false without one and otherwise sleeps until Stop. Run, Stop and IsRunning look at
 * m_daemon under m_mutex.
 */
#include "service/src/Server.h"

#include "service/src/Platform.h"
#include "service/src/Sockets.h"

#include <algorithm>
#include <cstring>
#include <microhttpd.h>
#include <thread>

namespace tarvelo {
namespace {

// The raw target of the request, from the request line, kept for the handler.
void* KeepRawTarget(void*, const char* uri, MHD_Connection*) {
    return new std::string(uri ? uri : "");
}

void ForgetRawTarget(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    delete static_cast<std::string*>(*context);
    *context = nullptr;
}

MHD_Result Answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t*, void** context) {
    const auto* server = static_cast<const CHttpServer*>(self);
    const auto* raw = static_cast<const std::string*>(*context);
    SAnswer answer;
    // An exception must not unwind into the C library that called this, so whatever Handle throws
    // becomes a 500 answer.
    try {
        answer = server->Service().Handle(method ? method : "",
                                          raw ? *raw : std::string(url ? url : ""));
    } catch (...) {
        answer = server->Service().ErrorAnswer(500, "The request failed inside the service.");
    }
    // The body may be sent after this function has returned and answer is gone, so the library
    // needs its own copy.
    MHD_Response* response = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    if (!answer.location.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION, answer.location.c_str());
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    // Gives up only our own reference; a queued response keeps another until it has been sent.
    MHD_destroy_response(response);
    return queued;
}

// Takes the first address found, IPv4 or IPv6, so a name that has both is listened on at one of
// them.
bool Resolve(const std::string& host, int port, sockaddr_storage& address, socklen_t& length) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return false;
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    length = static_cast<socklen_t>(found->ai_addrlen);
    freeaddrinfo(found);
    return true;
}

} // namespace

// hardware_concurrency may return 0, hence the floor: threads 0 gives 2 on one processor and 8 on
// eight, while threads 1 stays 1.
CHttpServer::CHttpServer(const CSuggestService& service, int threads)
    : m_service(service),
      m_nThreads(threads > 0 ? static_cast<unsigned>(threads)
                             : std::max(2u, std::thread::hardware_concurrency())) {}

CHttpServer::~CHttpServer() {
    Stop();
}

int CHttpServer::Bind(const std::string& host, int port) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!Resolve(host, port, address, length))
        return -1;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | platform::ServerPollingFlags();
    if (address.ss_family == AF_INET6)
        flags |= MHD_USE_IPv6;
    // The options are variadic, so nothing converts their values: each must already have the type
    // the library reads, such as unsigned for m_nThreads and 5u (seconds).
    m_daemon = MHD_start_daemon(
        flags, static_cast<uint16_t>(port), nullptr, nullptr, &Answer, this, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE, m_nThreads,
        MHD_OPTION_URI_LOG_CALLBACK, &KeepRawTarget, nullptr, MHD_OPTION_NOTIFY_COMPLETED,
        &ForgetRawTarget, nullptr, MHD_OPTION_CONNECTION_TIMEOUT, 5u, MHD_OPTION_CONNECTION_LIMIT,
        10000u, MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_END);
    if (!m_daemon)
        return -1;
    // For port 0 the system picked the port, and only the daemon knows which.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : port;
}

bool CHttpServer::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_daemon)
        return false;
    // The flag is tested before sleeping and after each wakeup, so neither an early Stop nor a
    // spurious wakeup is mistaken.
    m_stopped.wait(lock, [this] { return m_bStopping; });
    return true;
}

void CHttpServer::Stop() {
    MHD_Daemon* daemon = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
        // Taking the pointer out under the lock lets one caller alone stop the daemon; a second
        // Stop, such as the destructor's, finds null.
        daemon = m_daemon;
        m_daemon = nullptr;
    }
    m_stopped.notify_all();
    // Stopping waits for the pool's threads, so it happens after the lock is released.
    if (daemon)
        MHD_stop_daemon(daemon);
}

bool CHttpServer::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_daemon != nullptr;
}

} // namespace tarvelo
