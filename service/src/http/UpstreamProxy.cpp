/*
 * Answers a request by asking the team's service for the same target and handing its answer back.
 * Forward takes the steps in order: /status goes to Status, bad methods and targets are refused, a
 * kept page is returned at once, and the rest is fetched, checked, logged and perhaps kept. A
 * failed fetch or a wrong suggestion page ends in Failed, which logs one line and gives the local
 * 502 page. The object holds only references, so the local service, the client and the cache must
 * outlive it.
 */
#include "service/src/http/UpstreamProxy.h"

#include "service/src/platform/Platform.h"
#include "service/src/platform/ServiceLog.h"
#include "service/src/text/Text.h"

#include <sstream>

namespace tarvelo {
namespace {

// The import pages show imports as they run: never kept.
bool IsImportPath(const std::string& path) {
    return path.rfind("/import", 0) == 0;
}

// Why a suggestion page from the upstream is none the program can be given, "" when it is one:
// the upstream's own page (or its own error page) in the code page asked for.
std::string WrongSuggestionPage(const SUpstreamAnswer& answer, const std::string& codePage) {
    // An error of 400 to 599 passes as a page of its own; a redirect such as 302 does not.
    if (answer.status != 200 && (answer.status < 400 || answer.status > 599))
        return "answered the suggestion page with HTTP " + std::to_string(answer.status);
    // The whole header value is compared, ignoring ASCII case, so a page that names no charset is
    // refused like one in another code page.
    if (AsciiLower(answer.Header("content-type")) != AsciiLower("text/html; charset=" + codePage))
        return "answered the suggestion page with \"" + answer.Header("content-type") +
               "\", not the page in " + codePage;
    return std::string();
}

// The upstream's address in a redirect, made this service's.
std::string LocalLocation(const std::string& location, const SUpstreamUrl& url) {
    const std::string origin = url.Text();
    if (AsciiLower(location).rfind(AsciiLower(origin), 0) == 0)
        return location.substr(origin.size()).empty() ? "/" : location.substr(origin.size());
    // A location without a host still carries the upstream's path prefix: with "/suggest",
    // "/suggest/import" becomes "/import".
    if (!url.prefix.empty() && location.rfind(url.prefix + "/", 0) == 0)
        return location.substr(url.prefix.size());
    return location;
}

// Log lines and /status fields end at a line break, and a tab parts a field's name from its value,
// so these characters inside a text would start a false line or field.
std::string OneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r' || ch == '\t')
            ch = ' ';
    return text;
}

} // namespace

CUpstreamProxy::CUpstreamProxy(const CSuggestService& local, const CUpstreamClient& client,
                               CUpstreamCache& cache)
    : m_local(local), m_client(client), m_cache(cache) {}

SAnswer CUpstreamProxy::Failed(const SHttpRequest& request, const std::string& why) const {
    // The log line gets the path without its query; without a '?', find gives npos and substr
    // takes the whole target. The error page is still chosen by the full target.
    const std::string path = request.target.substr(0, request.target.find('?'));
    LogEvent("the team service " + m_client.Url().Text() + " " + why + " (" + request.method + " " +
             OneLine(path) + "); answered 502");
    return m_local.ErrorAnswerFor(request.target, 502,
                                  "The team's service at " + m_client.Url().Text() + " " + why +
                                      ". Try again once it answers.");
}

// Only logs: the answer itself goes on unchanged, and a status other than 401 or 421 writes
// nothing.
void CUpstreamProxy::LogRefusal(int status) const {
    // The team's page goes on as it is, but no one at this PC would see why every page is empty.
    if (status == 401)
        LogEvent("the team service " + m_client.Url().Text() +
                 " refused this service's request with HTTP 401: it wants the team's token "
                 "(--token-file)");
    else if (status == 421)
        LogEvent("the team service " + m_client.Url().Text() +
                 " refused this service's request with HTTP 421: it does not answer to the name " +
                 m_client.Url().HostHeader() + " (--allow-host on the team's service)");
}

SAnswer CUpstreamProxy::Forward(const SHttpRequest& request, const std::string& body) const {
    const std::string path = request.target.substr(0, request.target.find('?'));
    // Tested before the method and the cache, so /status is made afresh for each request, whatever
    // its method.
    if (path == "/status")
        return Status();
    const bool post = request.method == "POST";
    if (!post && request.method != "GET" && request.method != "HEAD")
        return m_local.ErrorAnswerFor(request.target, 405,
                                      "Only GET (and HEAD) requests are answered here.");
    // Nothing goes on that could end the request line early or make it two.
    for (const char ch : request.target)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return m_local.ErrorAnswerFor(request.target, 400,
                                          "The request target holds a control byte (a byte "
                                          "below 32, or 127).");
    const bool suggestion = IsSuggestionPath(path);
    const bool keep = !post && !IsImportPath(path);
    SAnswer answer;
    // The key is the whole target with its query, and a HEAD finds what a GET left, since both are
    // asked as GET.
    if (keep && m_cache.Find(request.target, answer))
        return answer;
    SUpstreamRequest ask;
    // HEAD too is asked as GET: the server sends the headers alone.
    ask.method = post ? "POST" : "GET";
    ask.target = request.target;
    ask.maxBody = suggestion ? kMaxPageBytes : kMaxForwardedBytes;
    // The upstream must know this service's code page before it writes the page; the check after
    // the fetch then holds it to that.
    if (suggestion)
        ask.headers.emplace_back(kCodePageHeader, m_local.CodePage().Label());
    if (post) {
        ask.headers.emplace_back("Content-Type", request.contentType);
        // This service has checked that the POST came from its own pages; to the upstream it
        // comes from its own, which are what this service shows.
        ask.headers.emplace_back("Origin", "http://" + AsciiLower(m_client.Url().HostHeader()));
        ask.body = body;
        ask.timeoutSeconds = kUploadTimeoutSeconds;
    }
    SUpstreamAnswer got;
    std::string why;
    if (!m_client.Fetch(ask, got, why))
        return Failed(request, why);
    // Checked before anything is copied or kept, so a page in the wrong code page reaches neither
    // the program nor the cache.
    if (suggestion)
        if (const std::string wrong = WrongSuggestionPage(got, m_local.CodePage().Label());
            !wrong.empty())
            return Failed(request, wrong);
    LogRefusal(got.status);
    answer.status = got.status;
    answer.contentType = got.Header("content-type");
    // Rewritten so that the browser stays on this service instead of following the redirect to the
    // upstream's address.
    answer.location = LocalLocation(got.Header("location"), m_client.Url());
    answer.disposition = got.Header("content-disposition");
    answer.body = std::move(got.body);
    // A POST may have changed the inventory, so the pages kept until now go, whatever its status.
    // Other statuses than 200 are not kept, so an error ends as soon as the upstream recovers.
    if (post)
        m_cache.Clear();
    else if (keep && answer.status == 200)
        m_cache.Keep(request.target, answer);
    return answer;
}

SAnswer CUpstreamProxy::Status() const {
    SAnswer answer;
    answer.contentType = "text/plain; charset=utf-8";
    std::string lines = "service\ttarvelo-suggest\npid\t" + std::to_string(platform::ProcessId()) +
                        "\nupstream\t" + m_client.Url().Text() + "\n";
    SUpstreamRequest ask;
    ask.target = "/status";
    ask.maxBody = 65536;
    SUpstreamAnswer got;
    std::string why, problem;
    if (!m_client.Fetch(ask, got, why))
        problem = "the team service " + m_client.Url().Text() + " " + why;
    std::map<std::string, std::string> fields;
    std::istringstream in(got.body);
    // Each line is cut at its first tab: "keywords\t1200" gives fields["keywords"] = "1200". Lines
    // without a tab are passed over, and a repeated name keeps its last value.
    for (std::string line; std::getline(in, line);)
        if (const std::size_t tab = line.find('\t'); tab != std::string::npos)
            fields[line.substr(0, tab)] = line.substr(tab + 1);
    // The first reason that holds is the one reported: no answer, then not a status page of this
    // service, then the upstream's own problem, then its HTTP status. A field that was not sent
    // reads as empty here, because operator[] creates it.
    if (problem.empty() && fields["service"] != "tarvelo-suggest")
        problem = "the team service " + m_client.Url().Text() + " answers no Tarvelo status page";
    else if (problem.empty() && !fields["problem"].empty())
        problem = "the team service " + m_client.Url().Text() + ": " + fields["problem"];
    else if (problem.empty() && got.status != 200)
        problem = "the team service " + m_client.Url().Text() + " answers HTTP " +
                  std::to_string(got.status);
    if (problem.empty()) {
        lines += "inventory\t" + fields["inventory"] + " at " + m_client.Url().Text() +
                 "\nkeywords\t" + fields["keywords"] + "\n";
        if (!fields["languages"].empty())
            lines += "languages\t" + fields["languages"] + "\n";
    } else {
        // The lines gathered so far still go out with the 502, so a reader learns the process and
        // the upstream's address even while the upstream is down.
        answer.status = 502;
        lines += "inventory\tthe team's, at " + m_client.Url().Text() + "\n";
    }
    lines += "codepage\t" + m_local.CodePage().Label() + "\n";
    if (!problem.empty())
        lines += "problem\t" + OneLine(problem) + "\n";
    answer.body = lines;
    return answer;
}

} // namespace tarvelo
