#pragma once

// The client side: what `status`, `install` and a double-click ask the address they would
// serve on, to tell a Tarvelo service from another program and from nothing.

#include <map>
#include <string>

namespace tarvelo {

// True when something accepts TCP connections at host:port.
bool SomethingListens(const std::string& host, int port);

// Asks host:port for target (HTTP/1.0 GET) and reads the answer, status line and headers
// included, up to kMaxPageBytes; each wait is bounded by a few seconds. False when nothing
// accepts the connection.
bool FetchOnce(const std::string& host, int port, const std::string& target, std::string& answer);

// What listens at host:port: nothing, something else, or a Tarvelo service, whose /status
// lines then go to fields by name (service, pid, inventory, keywords, codepage). A Tarvelo
// service is told by its "service" line, which it writes also when it cannot read its
// inventory: then fields["problem"] says why (the "problem" line, or the HTTP status).
enum class EListener { Nothing, Other, Tarvelo };
EListener AskStatus(const std::string& host, int port, std::map<std::string, std::string>& fields);

} // namespace tarvelo
