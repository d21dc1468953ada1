#pragma once

// Who may use a service that answers other computers too. A request is from this computer
// (local) only when it comes from a loopback address AND its Host names a loopback host; every
// other request is from another host: a computer on the network, or a reverse proxy on this
// one passing on a public name. Checked in this order:
//
//   1. Its Host must be one the service answers to: a loopback host, a name given with
//      --allow-host (with any port, or only the one given with it), or the address it listens
//      on. Else 421 (400 for a malformed one), as a loopback service has always answered.
//   2. From another host, when the service has a token: "Authorization: Bearer TOKEN", or 401.
//   3. From another host, a change of the inventory (the import pages' POSTs): 403 unless the
//      service takes imports from other hosts (--allow-imports).
//
// A service without a token answers this computer only: it listens on loopback and names no
// other host, which the commands enforce.

#include <string>
#include <vector>

namespace tarvelo {

// A host given with --allow-host: a name or an address, and the one port it must come with
// (0: any, or none).
struct SAllowedHost {
    std::string name; // lower case; an IPv6 address in brackets
    int port = 0;
};

struct SAccessRules {
    std::string token; // asked of requests from other hosts; "" when none is
    std::vector<SAllowedHost> hosts;
    std::string listenHost; // the address listened on, as a Host names it (lower case)
    bool importsFromOtherHosts = false;
};

// Reads an --allow-host value: NAME or NAME:PORT (an IPv6 address in brackets). False when it
// is neither.
bool ParseAllowedHost(const std::string& text, SAllowedHost& host);
// The value as it was given, for messages and the status page.
std::string AllowedHostText(const SAllowedHost& host);

// A request as the checks see it.
struct SAccessRequest {
    bool peerLoopback = false;
    std::string peer; // its address, for the log
    bool hasHost = false;
    std::string host; // the Host header
    bool http10 = false;
    std::string authorization; // the Authorization header, "" when none
    bool changes = false;      // a POST to a page that changes the inventory
};

struct SAccessVerdict {
    int status = 0;  // 0: let through; else the answer's status
    std::string why; // for the page
    std::string log; // for the service's log (never the token); "" when nothing to log
    bool local = false;
    bool allowedHost = false; // the Host is one of rules.hosts or the address listened on
};

SAccessVerdict CheckAccess(const SAccessRules& rules, const SAccessRequest& request);

} // namespace tarvelo
