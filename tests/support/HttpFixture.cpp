#include "tests/support/HttpFixture.h"

#include <chrono>
#include <stdexcept>

// The sockets are non-blocking and signal an event (WSAEventSelect), so that every wait of a
// serving thread can also wait for Stop(): a thread blocked in accept() or recv() would not
// notice a closed socket reliably.

namespace {

const char kHeadEnd[] = "\r\n\r\n";
const size_t kMaxHeadLength = 64 * 1024;

const char* ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The raw bytes between the method and the version of the request line.
std::string RequestTarget(const std::string& head) {
    const size_t lineEnd = head.find("\r\n");
    const size_t first = head.find(' ');
    const size_t last = head.rfind(' ', lineEnd);
    if (first == std::string::npos || last == std::string::npos || last <= first)
        return std::string();
    return head.substr(first + 1, last - first - 1);
}

std::string Response(const CHttpFixture::Reply& reply) {
    using Framing = CHttpFixture::Reply::Framing;
    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                           ReasonPhrase(reply.status) + "\r\nContent-Type: text/html\r\n";
    switch (reply.framing) {
    case Framing::Length:
        return response + "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" +
               reply.body;
    case Framing::Close:
        return response + "Connection: close\r\n\r\n" + reply.body;
    case Framing::Chunked:
        break;
    }
    response += "Transfer-Encoding: chunked\r\n\r\n";
    // Chunks smaller than WinINet's reads, so one read spans several of them.
    const size_t chunk = 1000;
    char size[16];
    for (size_t at = 0; at < reply.body.size(); at += chunk) {
        const std::string piece = reply.body.substr(at, chunk);
        snprintf(size, sizeof size, "%zx\r\n", piece.size());
        response += size + piece + "\r\n";
    }
    return response + "0\r\n\r\n";
}

std::runtime_error SocketError(const char* what) {
    return std::runtime_error(std::string("HTTP fixture: ") + what + " failed, error " +
                              std::to_string(WSAGetLastError()));
}

} // namespace

CHttpFixture::CHttpFixture(unsigned short port)
    : m_nPort(port), m_hStopped(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hReleased(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Connections this fixture closed first linger in TIME_WAIT; the next test's fixture must
    // still get the port.
    BOOL reuse = TRUE;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
               sizeof reuse);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, SOMAXCONN) != 0) {
        const std::runtime_error error = SocketError("listening on the port");
        closesocket(m_listener);
        CloseHandle(m_hStopped);
        CloseHandle(m_hReleased);
        WSACleanup();
        throw error;
    }
    m_acceptor = std::thread(&CHttpFixture::AcceptConnections, this);
}

CHttpFixture::~CHttpFixture() {
    Stop();
    CloseHandle(m_hStopped);
    CloseHandle(m_hReleased);
    WSACleanup();
}

std::string CHttpFixture::Root() const {
    return "http://127.0.0.1:" + std::to_string(m_nPort);
}

void CHttpFixture::SetReply(const std::string& target, Reply reply) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[target] = std::move(reply);
}

void CHttpFixture::SetDefaultReply(Reply reply) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_defaultReply = std::move(reply);
}

void CHttpFixture::Hold() {
    ResetEvent(m_hReleased);
}

void CHttpFixture::Release() {
    SetEvent(m_hReleased);
}

void CHttpFixture::Stop() {
    SetEvent(m_hStopped);
    // The acceptor closes the listener before it ends, and it alone adds connection threads.
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& connection : m_connections)
        connection.join();
    m_connections.clear();
}

std::vector<std::string> CHttpFixture::Targets() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_targets;
}

std::vector<std::string> CHttpFixture::Heads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_heads;
}

size_t CHttpFixture::RequestCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_targets.size();
}

bool CHttpFixture::WaitForRequests(size_t count, unsigned timeoutMs) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_targets.size() >= count; });
}

void CHttpFixture::AcceptConnections() {
    WSAEVENT event = WSACreateEvent();
    WSAEventSelect(m_listener, event, FD_ACCEPT);
    while (WaitForSocket(event)) {
        WSANETWORKEVENTS happened;
        WSAEnumNetworkEvents(m_listener, event, &happened);
        for (SOCKET connection;
             (connection = accept(m_listener, nullptr, nullptr)) != INVALID_SOCKET;)
            m_connections.emplace_back(&CHttpFixture::Serve, this, connection);
    }
    closesocket(m_listener);
    WSACloseEvent(event);
}

void CHttpFixture::Serve(SOCKET connection) {
    WSAEVENT event = WSACreateEvent();
    WSAEventSelect(connection, event, FD_READ | FD_WRITE | FD_CLOSE);
    std::string pending, head;
    while (ReadHead(connection, event, pending, head)) {
        const Reply reply = Arrived(head);
        if (!WaitForRelease() || WaitForSingleObject(m_hStopped, reply.delayMs) == WAIT_OBJECT_0)
            break;
        if (!SendAll(connection, event, Response(reply)) || reply.framing == Reply::Framing::Close)
            break;
    }
    // A send shutdown first, so the peer reads the whole reply before the end of the stream.
    shutdown(connection, SD_SEND);
    closesocket(connection);
    WSACloseEvent(event);
}

// Moves the next request head (with its blank line) from the received bytes into head; a client
// may send its next request before this one is answered.
bool CHttpFixture::ReadHead(SOCKET connection, WSAEVENT event, std::string& pending,
                            std::string& head) const {
    size_t headEnd;
    while ((headEnd = pending.find(kHeadEnd)) == std::string::npos) {
        if (pending.size() > kMaxHeadLength || !Receive(connection, event, pending))
            return false;
    }
    head = pending.substr(0, headEnd + sizeof kHeadEnd - 1);
    pending.erase(0, head.size());
    return true;
}

// Appends what the connection has to pending; false when the peer closed or Stop() was called.
bool CHttpFixture::Receive(SOCKET connection, WSAEVENT event, std::string& pending) const {
    char buffer[4096];
    for (;;) {
        const int received = recv(connection, buffer, sizeof buffer, 0);
        if (received > 0) {
            pending.append(buffer, received);
            return true;
        }
        if (received == 0 || WSAGetLastError() != WSAEWOULDBLOCK || !WaitForSocket(event))
            return false;
        WSANETWORKEVENTS happened;
        WSAEnumNetworkEvents(connection, event, &happened);
    }
}

bool CHttpFixture::SendAll(SOCKET connection, WSAEVENT event, const std::string& bytes) const {
    for (size_t sent = 0; sent < bytes.size();) {
        const int n =
            send(connection, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitForSocket(event))
            return false;
        WSANETWORKEVENTS happened;
        WSAEnumNetworkEvents(connection, event, &happened);
    }
    return true;
}

// Waits for the socket's event; false if Stop() came first.
bool CHttpFixture::WaitForSocket(WSAEVENT event) const {
    const HANDLE handles[] = {m_hStopped, event};
    return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

CHttpFixture::Reply CHttpFixture::Arrived(const std::string& head) {
    std::lock_guard<std::mutex> guard(m_lock);
    const std::string target = RequestTarget(head);
    m_targets.push_back(target);
    m_heads.push_back(head);
    m_arrived.notify_all();
    const auto found = m_replies.find(target);
    return found != m_replies.end() ? found->second : m_defaultReply;
}

// False if Stop() came first.
bool CHttpFixture::WaitForRelease() const {
    const HANDLE handles[] = {m_hStopped, m_hReleased};
    return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}
