/*
 * Uploads files to a Tarvelo service the way a browser does through its Import page.
 * UploadThroughService first fetches that page for its form token, then builds one multipart body
 * of the token and the bytes of each file and posts it to the same address. The answer is a page
 * again, from which ReportOf or TextOf takes the words to print, depending on the HTTP status.
 * UpstreamOfService tells beforehand whether the service names an upstream.
 */
#include "service/src/commands/TeamUpload.h"

#include "service/src/http/Client.h"
#include "service/src/http/PostGuard.h"
#include "service/src/http/UpstreamClient.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace tarvelo {
namespace {

// The text of the page's first <pre> (the import's report), its entities read back.
std::string ReportOf(const std::string& page) {
    // Without an opening tag start is npos, and the second search finds nothing either; the caller
    // then prints the HTTP status in place of the empty text. The 5 below is the length of the
    // opening tag.
    const std::size_t start = page.find("<pre>");
    const std::size_t end = page.find("</pre>", start);
    if (start == std::string::npos || end == std::string::npos)
        return std::string();
    std::string text = page.substr(start + 5, end - start - 5);
    for (const auto& [entity, ch] : std::map<std::string, std::string>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, entity.size(), ch);
    return text;
}

// A page's text without its markup, for an error page's words.
std::string TextOf(const std::string& page) {
    std::string text;
    bool inTag = false;
    // Line ends are dropped at the start and after another line end: a heading Refused, two line
    // ends and a paragraph Too big give two lines with no blank one between.
    for (const char ch : page) {
        if (ch == '<' || ch == '>')
            inTag = ch == '<';
        else if (!inTag && !(ch == '\n' && (text.empty() || text.back() == '\n')))
            text += ch;
    }
    return text;
}

// The form's token on the Import page, "" when it has none.
std::string FormToken(const std::string& page) {
    const std::string field = "name=\"token\" value=\"";
    // The page has to write the name and the value in just this order, and the 64 characters after
    // the opening quote are taken as the token.
    const std::size_t at = page.find(field);
    return at == std::string::npos ? std::string() : page.substr(at + field.size(), 64);
}

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream all;
    // An empty file makes this insertion fail on all and not on in, so it still counts as read. A
    // file that cannot be opened leaves in failed, and the result is false.
    all << in.rdbuf();
    bytes = all.str();
    return static_cast<bool>(in);
}

} // namespace

std::string UpstreamOfService(const std::string& host, int port) {
    std::map<std::string, std::string> fields;
    return AskStatus(host, port, fields) == EListener::Tarvelo ? fields["upstream"] : "";
}

int UploadThroughService(const std::string& host, int port, const std::vector<std::string>& files) {
    SUpstreamUrl url;
    url.host = host;
    url.port = port;
    const CUpstreamClient service(url, "");
    SUpstreamRequest form;
    form.target = "/import";
    form.maxBody = 1 << 20;
    SUpstreamAnswer page;
    std::string why;
    // A 200 without a form token is refused as well, since the upload has to send that token back.
    if (!service.Fetch(form, page, why) || page.status != 200 || FormToken(page.body).empty()) {
        std::cerr << "tarvelo-suggest: nothing was imported: the Import page of the service at "
                  << url.Text() << " "
                  << (why.empty() ? "answered HTTP " + std::to_string(page.status) : why) << "\n";
        return 1;
    }
    const std::string boundary = "----tarvelo-" + NewPostToken().substr(0, 24);
    std::string body = "--" + boundary +
                       "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" +
                       FormToken(page.body) + "\r\n";
    // Each file is read into body before the request goes out, so one that cannot be read ends the
    // upload with nothing sent.
    for (const std::string& file : files) {
        std::string bytes;
        if (!ReadFile(file, bytes)) {
            std::cerr << "tarvelo-suggest: nothing was imported: cannot read " << file << "\n";
            return 1;
        }
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"" +
                std::filesystem::u8path(file).filename().u8string() +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
    }
    // The boundary with two more dashes behind it closes the multipart body; without it a reader
    // cannot tell that the last part is whole.
    body += "--" + boundary + "--\r\n";
    SUpstreamRequest upload;
    upload.method = "POST";
    upload.target = "/import";
    upload.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary},
                      {"Origin", "http://" + url.HostHeader()}};
    upload.body = body;
    upload.maxBody = 16 << 20;
    upload.timeoutSeconds = kUploadTimeoutSeconds;
    SUpstreamAnswer answer;
    if (!service.Fetch(upload, answer, why)) {
        std::cerr << "tarvelo-suggest: the upload to the service at " << url.Text()
                  << " failed: " << why << "\n";
        return 1;
    }
    const std::string report = answer.status == 200 ? ReportOf(answer.body) : TextOf(answer.body);
    (answer.status == 200 ? std::cout : std::cerr)
        << (report.empty() ? "the service answered HTTP " + std::to_string(answer.status) : report)
        << "\n";
    return answer.status == 200 ? 0 : 1;
}

} // namespace tarvelo
