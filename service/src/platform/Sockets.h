#pragma once

// The platform's socket headers, Winsock 2 or the POSIX ones, and what differs between them:
// the type of a socket, its invalid value, its closing and its time limits, and what waiting on
// it without blocking needs.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tarvelo {

#ifdef _WIN32
using socket_t = SOCKET;
constexpr socket_t kNoSocket = INVALID_SOCKET;
inline void CloseSocket(socket_t socket) {
    closesocket(socket);
}
// Bounds each send and receive on the socket by that many seconds.
inline void SetWaitLimit(socket_t socket, int seconds) {
    const DWORD ms = static_cast<DWORD>(seconds) * 1000;
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}
// No waiting in connect(), send() or recv(): they fail with SocketWouldWait() instead.
inline void SetNonBlocking(socket_t socket) {
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
}
inline bool SocketWouldWait() {
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}
// Winsock sends no signal for a closed connection.
constexpr int kSendFlags = 0;
#else
using socket_t = int;
constexpr socket_t kNoSocket = -1;
inline void CloseSocket(socket_t socket) {
    close(socket);
}
inline void SetWaitLimit(socket_t socket, int seconds) {
    const timeval limit{seconds, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}
inline void SetNonBlocking(socket_t socket) {
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL, 0) | O_NONBLOCK);
}
inline bool SocketWouldWait() {
    return errno == EINPROGRESS || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}
// A send on a connection the other side closed fails, rather than ending the process (SIGPIPE).
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

} // namespace tarvelo
