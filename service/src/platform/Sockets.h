#pragma once

// The platform's socket headers, Winsock 2 or the POSIX ones, and what differs between them:
// the type of a socket, its invalid value and its closing.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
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
#else
using socket_t = int;
constexpr socket_t kNoSocket = -1;
inline void CloseSocket(socket_t socket) {
    close(socket);
}
#endif

} // namespace tarvelo
