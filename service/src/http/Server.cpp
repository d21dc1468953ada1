#include "service/src/http/Server.h"

#include "service/src/http/Access.h"
#include "service/src/http/ImportRoutes.h"
#include "service/src/http/RequestBody.h"
#include "service/src/http/UpstreamProxy.h"
#include "service/src/platform/Platform.h"
#include "service/src/platform/ServiceLog.h"
#include "service/src/platform/Sockets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <microhttpd.h>
#include <thread>

namespace tarvelo {
namespace {

// What the server keeps of a request between the calls of libmicrohttpd.
struct SRequest {
    std::string target;               // the raw request target as it came
    const char* lineTarget = nullptr; // where it lies in the library's copy of the request line
    bool announced = false;
    bool answered = false; // an answer was queued before the body ended: the rest is dropped
    // A POST: its headers, its form and its files as they come in.
    SHttpRequest http;
    std::unique_ptr<CRequestBody> body;
    // A POST for the upstream (CHttpServer::SetUpstream()): its body as it came, forwarded.
    bool forwarded = false;
    std::string raw;
    // A POST refused by its headers: its answer once the body has been read and dropped.
    std::unique_ptr<SAnswer> refusal;
    std::uint64_t dropped = 0;
};

// A POST's connection may wait long for its answer: the import the page asked for runs first.
constexpr unsigned kPostTimeoutSeconds = 3600;

// The raw target of the request, from the request line, kept for the handler.
void* KeepRawTarget(void*, const char* uri, MHD_Connection*) {
    auto* request = new SRequest;
    request->target = uri ? uri : "";
    request->lineTarget = uri;
    return request;
}

void ForgetRawTarget(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    delete static_cast<SRequest*>(*context);
    *context = nullptr;
}

// The library hands over the target as a C string, so a raw NUL byte would cut it short.
// The HTTP version follows the target on the same request line (after one space), and the
// library keeps both in its buffer of that line: when the target ends before the version's
// space, it held a NUL.
bool TargetWasCut(const SRequest& request, const char* version) {
    if (!request.lineTarget || !version || version <= request.lineTarget)
        return false;
    const std::size_t onLine = static_cast<std::size_t>(version - request.lineTarget) - 1;
    return onLine > request.target.size() && onLine <= kMaxTargetBytes * 8;
}

bool IsHostHeader(const char* name) {
    static const char kHost[] = "host";
    for (std::size_t i = 0; i < sizeof kHost; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kHost[i])
            return false;
    return true;
}

MHD_Result CountHost(void* count, MHD_ValueKind, const char* name, const char*) {
    if (name && IsHostHeader(name))
        ++*static_cast<int*>(count);
    return MHD_YES;
}

std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

// The headers the service's checks read, and the code page the suggestion page is asked in.
void ReadHeaders(MHD_Connection* connection, SHttpRequest& http) {
    http.host = Header(connection, MHD_HTTP_HEADER_HOST);
    http.origin = Header(connection, MHD_HTTP_HEADER_ORIGIN);
    http.referer = Header(connection, MHD_HTTP_HEADER_REFERER);
    http.contentType = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    http.codePage = Header(connection, kCodePageHeader);
}

bool IsLoopbackPeer(const sockaddr* address) {
    if (!address)
        return false;
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family != AF_INET6)
        return false;
    const in6_addr& ipv6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // On a socket of both families, an IPv4 peer comes as ::ffff:a.b.c.d.
    return IN6_IS_ADDR_LOOPBACK(&ipv6) || (IN6_IS_ADDR_V4MAPPED(&ipv6) && ipv6.s6_addr[12] == 127);
}

std::string PeerText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address && address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    else if (address && address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    return *text ? text : "an unknown address";
}

// Who the request comes from and what it asks, for the access checks (Access.h).
SAccessRequest AccessRequestOf(MHD_Connection* connection, const char* version,
                               const std::string& target, bool post) {
    SAccessRequest access;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    const sockaddr* peer = info ? info->client_addr : nullptr;
    access.peerLoopback = IsLoopbackPeer(peer);
    access.peer = PeerText(peer);
    const char* host =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
    access.hasHost = host != nullptr;
    access.host = host ? host : "";
    access.http10 = std::strcmp(version, MHD_HTTP_VERSION_1_0) == 0;
    access.authorization = Header(connection, MHD_HTTP_HEADER_AUTHORIZATION);
    access.changes = post && CImportRoutes::IsPostPath(target.substr(0, target.find('?')));
    return access;
}

// The checks of every request before the service sees it; true with the answer when it fails.
// verdict: what the access checks found.
bool Refuse(const CHttpServer& server, MHD_Connection* connection, const char* version,
            const std::string& target, const SRequest* request, bool post, SAnswer& answer,
            SAccessVerdict& verdict) {
    const CSuggestService& service = server.Service();
    // HTTP allows one Host; with two, which one a check reads is the client's choice.
    int hosts = 0;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &CountHost, &hosts);
    if (hosts > 1) {
        answer = service.ErrorAnswerFor(target, 400, "The request has more than one Host header.");
        return true;
    }
    verdict =
        CheckAccess(service.AccessRules(), AccessRequestOf(connection, version, target, post));
    if (!verdict.log.empty())
        LogEvent(verdict.log);
    if (verdict.status != 0) {
        answer = service.ErrorAnswerFor(target, verdict.status, verdict.why);
        return true;
    }
    if (request && TargetWasCut(*request, version)) {
        answer = service.ErrorAnswerFor(target, 400,
                                        "The request target holds a control byte (a byte below "
                                        "32, or 127), raw or escaped.");
        return true;
    }
    return false;
}

SAnswer AnswerFor(const CHttpServer& server, MHD_Connection* connection, const char* url,
                  const char* method, const char* version, SRequest* request) {
    CSuggestService& service = server.Service();
    const std::string target = request ? request->target : std::string(url ? url : "");
    SAnswer refused;
    SAccessVerdict verdict;
    const bool post = method && std::strcmp(method, MHD_HTTP_METHOD_POST) == 0;
    if (Refuse(server, connection, version, target, request, post, refused, verdict))
        return refused;
    try {
        if (request && request->body) {
            if (!request->body->Finish())
                return service.ErrorAnswerFor(target, request->body->Status(),
                                              request->body->Why());
            return service.Handle(request->http);
        }
        SHttpRequest http;
        if (request && request->forwarded)
            http = request->http;
        else
            ReadHeaders(connection, http);
        http.method = method ? method : "";
        http.target = target;
        if (server.Upstream())
            return server.Upstream()->Forward(http, request ? request->raw : std::string());
        return service.Handle(http);
    } catch (...) {
        return service.ErrorAnswerFor(target, 500, "The request failed inside the service.");
    }
}

MHD_Result Queue(MHD_Connection* connection, const SAnswer& answer) {
    MHD_Response* response = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    if (!answer.location.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION, answer.location.c_str());
    // Every 401 names the scheme that would be let through (RFC 9110).
    if (answer.status == 401)
        MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer");
    if (!answer.disposition.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_DISPOSITION,
                                answer.disposition.c_str());
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    return queued;
}

// The answer now, before the body is read: the rest of the body is never read, and the
// library closes the connection once the answer is sent. Only for a body too large to read
// through: a browser sends the whole body before it reads an answer, and a connection closed
// on bytes it has not read loses the answer too.
MHD_Result AnswerEarly(MHD_Connection* connection, SRequest& request, const SAnswer& answer) {
    request.answered = true;
    request.body.reset();
    return Queue(connection, answer);
}

// The answer once the body has been read and dropped.
MHD_Result AnswerAfterBody(SRequest& request, SAnswer answer) {
    request.refusal = std::make_unique<SAnswer>(std::move(answer));
    return MHD_YES;
}

SAnswer TooLarge(const CSuggestService& service, const std::string& target,
                 const SUploadLimits& limits) {
    return service.ErrorAnswerFor(target, 413,
                                  "The upload is larger than " + LimitText(limits.perRequest) +
                                      ", the most one import takes: nothing was imported. "
                                      "Import fewer files at a time.");
}

// A POST's headers have come: it is refused now when they alone say so, else its body is read
// into its form as it comes.
MHD_Result StartPost(const CHttpServer& server, MHD_Connection* connection, const char* version,
                     SRequest& request) {
    const CSuggestService& service = server.Service();
    SAnswer answer;
    SAccessVerdict verdict;
    if (Refuse(server, connection, version, request.target, &request, true, answer, verdict))
        return AnswerAfterBody(request, answer);
    SHttpRequest& http = request.http;
    http.allowedHost = verdict.allowedHost;
    http.method = "POST";
    http.target = request.target;
    ReadHeaders(connection, http);
    if (service.AnswerBeforeBody(http, answer))
        return AnswerAfterBody(request, answer);
    const SUploadLimits& limits = server.UploadLimits();
    const std::string length = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (!length.empty() && length.size() <= 19 &&
        length.find_first_not_of("0123456789") == std::string::npos &&
        std::stoull(length) > limits.perRequest)
        return AnswerEarly(connection, request, TooLarge(service, request.target, limits));
    // For the upstream: the body as it comes, which the upstream reads.
    if (server.Upstream()) {
        request.forwarded = true;
        MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, kPostTimeoutSeconds);
        return MHD_YES;
    }
    request.body =
        std::make_unique<CRequestBody>(connection, http, limits, service.UploadFolder());
    if (!request.body->Valid())
        return AnswerAfterBody(request,
                           service.ErrorAnswerFor(request.target, 415,
                                                  "The service's forms send multipart/form-data "
                                                  "or application/x-www-form-urlencoded; this "
                                                  "request sent something else."));
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, kPostTimeoutSeconds);
    return MHD_YES;
}

MHD_Result Answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                  const char* version, const char* data, size_t* uploadSize, void** context) {
    const auto& server = *static_cast<const CHttpServer*>(self);
    auto* request = static_cast<SRequest*>(*context);
    // The first call only announces the request: an answer queued then would make the
    // library close the connection, since it cannot know whether a body follows. A POST's
    // body is read into its form; any other body is read and dropped. The answer is queued
    // once the request is complete.
    if (request && !request->announced) {
        request->announced = true;
        if (method && std::strcmp(method, MHD_HTTP_METHOD_POST) == 0)
            return StartPost(server, connection, version ? version : "", *request);
        return MHD_YES;
    }
    if (request && request->answered) {
        *uploadSize = 0;
        return MHD_YES;
    }
    if (*uploadSize != 0) {
        const std::size_t size = *uploadSize;
        *uploadSize = 0;
        // A refused body is read on to its end and dropped, so that the browser, which sends
        // all of it before it reads an answer, gets the refusal; beyond the request's limit
        // (a body of no stated length) the connection is closed.
        if (request && request->refusal)
            request->dropped += size;
        else if (request && request->forwarded && !request->answered &&
                 request->raw.size() + size > server.UploadLimits().perRequest)
            return AnswerEarly(connection, *request,
                               TooLarge(server.Service(), request->target, server.UploadLimits()));
        else if (request && request->forwarded)
            request->raw.append(data, size);
        else if (request && request->body && !request->body->Feed(data, size))
            request->dropped = request->body->Dropped();
        return request && request->dropped > server.UploadLimits().perRequest ? MHD_NO : MHD_YES;
    }
    if (request && request->refusal)
        return Queue(connection, *request->refusal);
    return Queue(connection,
                 AnswerFor(server, connection, url, method, version ? version : "", request));
}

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

bool IsDecimal(const std::string& s, std::size_t maxDigits) {
    return !s.empty() && s.size() <= maxDigits &&
           s.find_first_not_of("0123456789") == std::string::npos;
}

bool IsPort(const std::string& s) {
    return IsDecimal(s, 5) && std::stoi(s) >= 1 && std::stoi(s) <= 65535;
}

// A host to listen on: an IPv6 address, an IPv4 address in dotted decimal, or a name (letters,
// digits, "-" and "." only, not all digits and dots, which would be a malformed address).
bool IsListenHost(const std::string& host) {
    if (host.empty())
        return false;
    in6_addr ipv6{};
    in_addr ipv4{};
    if (host.find(':') != std::string::npos)
        return inet_pton(AF_INET6, host.c_str(), &ipv6) == 1;
    if (host.find_first_not_of("0123456789.") == std::string::npos)
        return inet_pton(AF_INET, host.c_str(), &ipv4) == 1;
    return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                  "0123456789-.") == std::string::npos;
}

} // namespace

bool SplitHostHeader(const std::string& header, std::string& name, int& port) {
    name.clear();
    for (const char ch : header)
        name += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    port = 0;
    // Split off the port: after "]" for a bracketed address, else after the colon.
    const std::size_t close = !name.empty() && name[0] == '[' ? name.find(']') : std::string::npos;
    const std::size_t colon = name.find(':', close == std::string::npos ? 0 : close);
    if (colon != std::string::npos) {
        if (!IsPort(name.substr(colon + 1)))
            return false;
        port = std::stoi(name.substr(colon + 1));
        name.resize(colon);
    }
    return !name.empty();
}

bool IsLoopbackHost(const std::string& hostHeader) {
    std::string host;
    int port = 0;
    if (!SplitHostHeader(hostHeader, host, port))
        return false;
    if (host == "localhost" || host == "localhost." || host == "[::1]")
        return true;
    // 127.a.b.c in dotted decimal.
    int parts = 0;
    for (std::size_t at = 0; at <= host.size(); ++parts) {
        std::size_t dot = host.find('.', at);
        if (dot == std::string::npos)
            dot = host.size();
        const std::string part = host.substr(at, dot - at);
        if (!IsDecimal(part, 3) || std::stoi(part) > 255 || (parts == 0 && part != "127"))
            return false;
        at = dot + 1;
    }
    return parts == 4;
}

bool ParseListen(const std::string& listen, int defaultPort, std::string& host, int& port) {
    host = listen;
    port = defaultPort;
    std::string portText;
    if (!listen.empty() && listen[0] == '[') {
        const std::size_t close = listen.find(']');
        if (close == std::string::npos)
            return false;
        host = listen.substr(1, close - 1);
        const std::string rest = listen.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            portText = rest.substr(1);
            if (portText.empty())
                return false;
        }
    } else if (const std::size_t colon = listen.find(':');
               colon != std::string::npos && listen.rfind(':') == colon) {
        host = listen.substr(0, colon);
        portText = listen.substr(colon + 1);
        if (portText.empty())
            return false;
    }
    if (!portText.empty()) {
        if (!IsPort(portText))
            return false;
        port = std::stoi(portText);
    }
    return IsListenHost(host) && port > 0 && port < 65536;
}

std::string ListenMistake(const std::string& listen) {
    return "--listen wants HOST, HOST:PORT or [IPv6]:PORT, not \"" + listen + "\"";
}

bool IsLoopbackListen(const std::string& host) {
    sockaddr_storage address{};
    socklen_t length = 0;
    return Resolve(host, 0, address, length) &&
           IsLoopbackPeer(reinterpret_cast<const sockaddr*>(&address));
}

std::string UrlHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

CHttpServer::CHttpServer(CSuggestService& service, int threads)
    : m_service(service),
      m_nThreads(threads > 0 ? static_cast<unsigned>(threads)
                             : std::max(2u, std::thread::hardware_concurrency())) {
    SetUploadLimits(m_limits);
}

void CHttpServer::SetUploadLimits(const SUploadLimits& limits) {
    m_limits = limits;
    m_service.SetUploadFileLimit(LimitText(limits.perFile));
}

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
    m_daemon = MHD_start_daemon(
        flags, static_cast<uint16_t>(port), nullptr, nullptr, &Answer, this, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE, m_nThreads,
        MHD_OPTION_URI_LOG_CALLBACK, &KeepRawTarget, nullptr, MHD_OPTION_NOTIFY_COMPLETED,
        &ForgetRawTarget, nullptr, MHD_OPTION_CONNECTION_TIMEOUT, 5u, MHD_OPTION_CONNECTION_LIMIT,
        10000u, MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_END);
    if (!m_daemon)
        return -1;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : port;
}

bool CHttpServer::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_daemon)
        return false;
    m_stopped.wait(lock, [this] { return m_bStopping; });
    return true;
}

void CHttpServer::Stop() {
    MHD_Daemon* daemon = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
        daemon = m_daemon;
        m_daemon = nullptr;
    }
    m_stopped.notify_all();
    if (daemon)
        MHD_stop_daemon(daemon);
}

bool CHttpServer::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_daemon != nullptr;
}

} // namespace tarvelo
