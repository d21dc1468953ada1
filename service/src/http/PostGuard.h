#pragma once

// Who may change the inventory through the service: only its own pages, in a browser on this
// computer (or, when the service takes imports from other hosts, on a host it answers to). A
// POST must name a loopback host or an allowed one (a page elsewhere cannot reach the service
// by DNS rebinding), come from the service's own origin (a page of another site cannot post to it:
// browsers send Origin with every POST, and where one does not, its Referer stands in), and
// carry the token the service's forms hold, which only its own pages know.

#include "service/src/http/Request.h"

#include <string>

namespace tarvelo {

// A new token: 32 bytes of the system's random source, as 64 hexadecimal digits.
std::string NewPostToken();

// Whether given is expected, in a time that does not depend on where they differ.
bool SameToken(const std::string& given, const std::string& expected);

// The origin a browser sends for a page of the host the request names: "http://" and the Host
// header, in lower case.
std::string OwnOrigin(const SHttpRequest& request);

// False, with why (for the page) and the origin it came from (for the log, "none" when it
// named none), when the request's headers show that it does not come from the service's own
// pages.
bool HeadersMayPost(const SHttpRequest& request, std::string& why, std::string& origin);

// HeadersMayPost() and the token of the form (its field "token").
bool MayPost(const SHttpRequest& request, const std::string& token, std::string& why,
             std::string& origin);

} // namespace tarvelo
