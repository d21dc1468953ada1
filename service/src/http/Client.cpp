/*
 * Asks an address over a plain TCP connection what answers there. ConnectTo opens the socket for
 * both SomethingListens, which only connects, and FetchOnce, which also sends a GET and collects
 * the raw answer. AskStatus builds on FetchOnce: it splits the body into tab-separated fields and
 * judges the listener by them. Each function that gets a socket from ConnectTo closes it itself.
 */
#include "service/src/http/Client.h"

#include "service/src/http/Server.h"
#include "service/src/platform/Sockets.h"

#include <sstream>

namespace tarvelo {
namespace {

// A socket connected to host:port, trying each address the name resolves to; kNoSocket when
// none accepts.
socket_t ConnectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return kNoSocket;
    socket_t fd = kNoSocket;
    // The first address that accepts ends the loop; a failed one is closed and reset to kNoSocket,
    // or the loop would stop with a dead socket.
    for (addrinfo* at = found; at && fd == kNoSocket; at = at->ai_next) {
        fd = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (fd != kNoSocket &&
            connect(fd, at->ai_addr, static_cast<socklen_t>(at->ai_addrlen)) != 0) {
            CloseSocket(fd);
            fd = kNoSocket;
        }
    }
    freeaddrinfo(found);
    return fd;
}

// The status code of an HTTP answer's status line ("HTTP/1.x NNN ..."), or 0.
int StatusCode(const std::string& answer) {
    // In "HTTP/1.1 200 OK" the space is at index 8 and the code at 9 to 11, hence at least 12
    // characters. The digit check keeps std::stoi from throwing.
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12 || answer[8] != ' ')
        return 0;
    const std::string code = answer.substr(9, 3);
    return code.find_first_not_of("0123456789") == std::string::npos ? std::stoi(code) : 0;
}

} // namespace

bool SomethingListens(const std::string& host, int port) {
    const socket_t fd = ConnectTo(host, port);
    if (fd == kNoSocket)
        return false;
    CloseSocket(fd);
    return true;
}

bool FetchOnce(const std::string& host, int port, const std::string& target, std::string& answer) {
    const socket_t fd = ConnectTo(host, port);
    if (fd == kNoSocket)
        return false;
    SetWaitLimit(fd, 5);
    // HTTP/1.0 without keep-alive has the server close the connection after its answer, which ends
    // the read loop without a Content-Length.
    const std::string request =
        "GET " + target + " HTTP/1.0\r\nHost: " + UrlHost(host) + "\r\n\r\n";
    answer.clear();
    // A failed or partial send leaves the answer empty but still returns true, since something
    // accepted the connection; AskStatus then finds no service line.
    if (send(fd, request.data(), static_cast<int>(request.size()), 0) ==
        static_cast<int>(request.size())) {
        char buffer[4096];
        int got = 0;
        while (answer.size() < kMaxPageBytes && (got = recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<std::size_t>(got));
    }
    CloseSocket(fd);
    return true;
}

EListener AskStatus(const std::string& host, int port, std::map<std::string, std::string>& fields) {
    std::string answer;
    if (!FetchOnce(host, port, "/status", answer))
        return EListener::Nothing;
    const std::size_t body = answer.find("\r\n\r\n");
    std::istringstream lines(body == std::string::npos ? "" : answer.substr(body + 4));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        // Only the first tab splits, so a value may hold tabs itself.
        if (tab != std::string::npos)
            fields[line.substr(0, tab)] = line.substr(tab + 1);
    }
    if (fields["service"] != "tarvelo-suggest")
        return EListener::Other;
    const int code = StatusCode(answer);
    // A problem line from the service wins over the HTTP status.
    if (code != 200 && fields["problem"].empty())
        fields["problem"] = "its status page answers HTTP " + std::to_string(code);
    return EListener::Tarvelo;
}

} // namespace tarvelo
