#include "service/src/http/PostGuard.h"

#include "service/src/http/Server.h"
#include "service/src/platform/Platform.h"
#include "service/src/text/Hex.h"
#include "service/src/text/Text.h"

namespace tarvelo {
namespace {

// The origin part of a Referer: its scheme, host and port, without the path.
std::string OriginOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return std::string();
    return AsciiLower(url.substr(0, url.find('/', scheme + 3)));
}

} // namespace

std::string NewPostToken() {
    return LowerHexBytes(platform::RandomBytes(32));
}

bool SameToken(const std::string& given, const std::string& expected) {
    // Every byte of the expected token is compared whatever the given one holds, so the time
    // tells nothing of how much of a guess was right.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i]) ^
                      static_cast<unsigned char>(i < given.size() ? given[i] : 0);
    return difference == 0;
}

std::string OwnOrigin(const SHttpRequest& request) {
    return "http://" + AsciiLower(request.host);
}

bool HeadersMayPost(const SHttpRequest& request, std::string& why, std::string& origin) {
    const std::string from = !request.origin.empty() ? request.origin
                             : !request.referer.empty() ? OriginOf(request.referer)
                                                        : std::string();
    origin = from.empty() ? "none" : from;
    if (!IsLoopbackHost(request.host) && !request.allowedHost) {
        why = "Imports are taken only from this computer's own browser, at "
              "http://127.0.0.1 or http://localhost; this request named another host.";
        return false;
    }
    if (from.empty()) {
        why = "The request said neither which page sent it (Origin) nor where it came from "
              "(Referer), so the service cannot tell it from a request of another site: "
              "nothing was changed. Use the forms of the service's own pages.";
        return false;
    }
    // A host named by --allow-host is reached through a TLS proxy too: its pages' origin is
    // https then. Nothing the proxy adds (X-Forwarded-Proto) is needed to tell: a browser sends
    // the origin of the page that posts, and both schemes name the service's own pages.
    const bool ownTlsOrigin =
        request.allowedHost && AsciiLower(from) == "https://" + AsciiLower(request.host);
    if (AsciiLower(from) != OwnOrigin(request) && !ownTlsOrigin) {
        why = "Only the service's own pages may change the inventory; this request came from " +
              from + ". Nothing was changed.";
        return false;
    }
    return true;
}

bool MayPost(const SHttpRequest& request, const std::string& token, std::string& why,
             std::string& origin) {
    if (!HeadersMayPost(request, why, origin))
        return false;
    const auto given = request.fields.find("token");
    if (given == request.fields.end() || !SameToken(given->second, token)) {
        why = "The form is not one this service gave out (it is from before the service last "
              "started, or from another page): nothing was changed. Open the page again and "
              "send it from there.";
        return false;
    }
    return true;
}

} // namespace tarvelo
