/*
 * Decides whether one HTTP request is answered, from the service's rules and the request's peer
 * and headers, with no state kept between calls. ParseAllowedHost turns a typed host into an entry
 * that IsAllowedHost later compares with a request's Host, and AllowedHostText writes it out again
 * for the refusal page. CheckAccess looks at the Host first, lets a local request through at once,
 * and only then asks for the token and looks at changes.
 */
#include "service/src/http/Access.h"

#include "service/src/http/PostGuard.h"
#include "service/src/http/Server.h"
#include "service/src/text/KeywordCheck.h"
#include "service/src/text/Text.h"

namespace tarvelo {
namespace {

bool IsAllowedHost(const SAccessRules& rules, const std::string& header) {
    std::string name;
    int port = 0;
    if (!SplitHostHeader(header, name, port))
        return false;
    // The address listened on matches whatever port the Host gives; an entry of rules.hosts with a
    // port other than 0 matches that port alone.
    if (!rules.listenHost.empty() && name == rules.listenHost)
        return true;
    for (const SAllowedHost& allowed : rules.hosts)
        if (name == allowed.name && (allowed.port == 0 || allowed.port == port))
            return true;
    return false;
}

// The token of "Bearer TOKEN" (the scheme in any case, as HTTP has it), "" when it is not so.
std::string BearerToken(const std::string& authorization) {
    static const std::string kScheme = "bearer ";
    if (authorization.size() <= kScheme.size() ||
        AsciiLower(authorization.substr(0, kScheme.size())) != kScheme)
        return std::string();
    // Extra spaces before the token and blanks after it are dropped, so "Bearer   abc " gives
    // "abc".
    const std::size_t start = authorization.find_first_not_of(' ', kScheme.size());
    const std::size_t end = authorization.find_last_not_of(" \t");
    return start == std::string::npos ? std::string()
                                      : authorization.substr(start, end - start + 1);
}

// What the 421 page says: the hosts this service answers to.
std::string HostRefusal(const SAccessRules& rules) {
    std::string others;
    for (const SAllowedHost& allowed : rules.hosts)
        others += (others.empty() ? "" : ", ") + AllowedHostText(allowed);
    return "This service answers only requests for this computer (Host: localhost or 127.0.0.1)" +
           (others.empty() ? std::string() : " or for " + others) +
           "; the request named another host.";
}

} // namespace

bool ParseAllowedHost(const std::string& text, SAllowedHost& allowed) {
    std::string host;
    int port = 0;
    if (!ParseListen(text, 1, host, port))
        return false;
    // ParseListen reads a missing port as the default it is given: was one written?
    const std::size_t close = text[0] == '[' ? text.find(']') : std::string::npos;
    // Two different colons without brackets mean a bare IPv6 address such as "::1", whose last
    // group must not pass for a port. In "[::1]:8080" the search starts at the bracket and finds
    // the port's colon; "example.org" has none, so its port becomes 0.
    const bool bareIpv6 = close == std::string::npos && text.find(':') != text.rfind(':');
    const bool portGiven =
        !bareIpv6 && text.find(':', close == std::string::npos ? 0 : close) != std::string::npos;
    // Lower case, because IsAllowedHost compares names exactly.
    allowed.name = AsciiLower(UrlHost(host));
    allowed.port = portGiven ? port : 0;
    return true;
}

std::string AllowedHostText(const SAllowedHost& host) {
    return host.name + (host.port ? ":" + std::to_string(host.port) : std::string());
}

SAccessVerdict CheckAccess(const SAccessRules& rules, const SAccessRequest& request) {
    SAccessVerdict verdict;
    const bool loopbackHost = request.hasHost && IsLoopbackHost(request.host);
    verdict.allowedHost = request.hasHost && !loopbackHost && IsAllowedHost(rules, request.host);
    // HTTP/1.0 clients may send no Host; browsers always send one.
    const bool hostAnswered =
        request.hasHost ? loopbackHost || verdict.allowedHost : request.http10;
    if (!hostAnswered) {
        verdict.status = 421;
        verdict.why = HostRefusal(rules);
        return verdict;
    }
    // A request without a Host is never local, even from a loopback address: an HTTP/1.0 client on
    // this computer needs the token too when one is set.
    verdict.local = request.peerLoopback && loopbackHost;
    if (verdict.local)
        return verdict;
    const std::string from =
        " from " + request.peer + (request.hasHost ? " for " + Printable(request.host) : "");
    if (!rules.token.empty()) {
        const std::string given = BearerToken(request.authorization);
        // An empty token is refused before any comparison; the two cases differ only in their
        // messages, and neither message repeats the token sent.
        if (given.empty() || !SameToken(given, rules.token)) {
            verdict.status = 401;
            verdict.why = "This service answers other computers only when they send its token "
                          "(Authorization: Bearer TOKEN, the line of the service's token file); "
                          "this request " +
                          std::string(given.empty() ? "sent none." : "sent another one.");
            verdict.log = std::string("refused a request") + from + ": " +
                          (given.empty() ? "it sent no token" : "it sent a wrong token");
            return verdict;
        }
    }
    // Reached only by requests from elsewhere that passed the token check, or when no token is
    // set. Reading goes on with status 0.
    if (request.changes && !rules.importsFromOtherHosts) {
        verdict.status = 403;
        verdict.why = "This service takes imports only from this computer: other computers may "
                      "search its inventory but not change it (the service was started without "
                      "--allow-imports). Nothing was changed.";
        verdict.log = "refused a change of the inventory" + from + " (from another host)";
    }
    return verdict;
}

} // namespace tarvelo
