#pragma once

// A PC's service as the front of the team's service (serve --upstream URL): every page comes
// from the upstream, as it gives it, with no inventory here. The suggestion page is asked for
// in this service's code page (kCodePageHeader), so the program gets the team's page in its
// own; the browser's pages and their POSTs (imports, forgetting one, starting over) go through
// as they are, each POST once this service's own checks of its headers have passed, its Origin
// then the upstream's own (the upstream checks it and its form's token as for its own pages).
//
// When the upstream cannot answer (down, slower than kUpstreamTimeoutSeconds, or for a POST,
// which imports before it answers, kUploadTimeoutSeconds; an answer that is not HTTP; a
// suggestion page that is not one: a status other than 200 or an error, another code page, more
// than kMaxPageBytes), the answer is this service's 502 page, in the code page for the
// suggestion page as when its own inventory cannot be read (the program shows nothing), and
// one line in the log says which upstream failed and why. Answers of 200 to a GET are kept
// for a while (UpstreamCache.h), but the import pages', which change as imports run.

#include "service/src/http/Request.h"
#include "service/src/http/Service.h"
#include "service/src/http/UpstreamCache.h"
#include "service/src/http/UpstreamClient.h"

#include <string>

namespace tarvelo {

// The most of a browser page taken from the upstream (a CSV download of many matches).
constexpr std::size_t kMaxForwardedBytes = 64u << 20;

class CUpstreamProxy {
public:
    // local: this service's code page and error pages.
    CUpstreamProxy(const CSuggestService& local, const CUpstreamClient& client,
                   CUpstreamCache& cache);

    // The upstream's answer to the request (body: a POST's body as it came). Never throws.
    SAnswer Forward(const SHttpRequest& request, const std::string& body) const;
    // This service's /status: its own lines, the upstream's address ("upstream") and what it
    // serves, or 502 with "problem" saying why it does not answer.
    SAnswer Status() const;

private:
    SAnswer Failed(const SHttpRequest& request, const std::string& why) const;
    // A log line for an answer that says the team's service refuses this one (its token, its
    // name).
    void LogRefusal(int status) const;

    const CSuggestService& m_local;
    const CUpstreamClient& m_client;
    CUpstreamCache& m_cache;
};

} // namespace tarvelo
