/*
 * Times the same TSV import two ways, through an in-process HTTP server and by a direct
 * ImportFiles call, then prints both times and their ratio. The two take turns on one database
 * path, which is cleared before each run so that neither finds rows left by the other. On the
 * server side, one POST over a loopback socket carries the file and starts a job, and GETs then
 * poll that job until it is done. Requests ask for Connection: close, because the reader takes the
 * end of the stream as the end of the answer.
 */
#include "service/bench/UploadBench.h"

#include "service/src/http/Server.h"
#include "service/src/inventory/Import.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tarvelo {
namespace {

// The Content-Type header gives this bare; in the body each delimiter puts two more dashes in
// front, and the last one two behind.
const char kBoundary[] = "----tarvelo-bench-boundary";

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The suffixes are those SQLite gives its write-ahead log and shared-memory file. Results are
// ignored, so files that don't exist are no error.
void RemoveInventory(const std::string& db) {
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((db + suffix).c_str());
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One send may take only part of the data, so the loop moves on by what was taken: 200,000 of
// 1,048,576 bytes leaves 848,576. MSG_NOSIGNAL turns a closed peer into a false return instead of
// a SIGPIPE that would end the process.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads until the peer closes or recv fails, and closes fd itself, so callers must not use it
// afterwards.
std::string ReadAll(int fd) {
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return answer;
}

std::string Get(int port, const std::string& target) {
    const int fd = Connect(port);
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (fd < 0 || !SendAll(fd, request.data(), request.size()))
        return std::string();
    return ReadAll(fd);
}

// The file as the Import page sends it, streamed from the disk; the answer's body.
std::string PostFile(int port, const std::string& token, const std::string& path) {
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    const std::string dash = std::string("--") + kBoundary;
    const std::string head =
        dash + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + token + "\r\n" +
        dash + "\r\nContent-Disposition: form-data; name=\"answer\"\r\n\r\njob\r\n" + dash +
        "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"keywords-1m.tsv\"\r\n"
        "Content-Type: text/tab-separated-values\r\n\r\n";
    const std::string tail = "\r\n" + dash + "--\r\n";
    // Opening at the end makes tellg give the size, which Content-Length needs before any of the
    // file is sent.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::size_t size = static_cast<std::size_t>(file.tellg());
    file.seekg(0);
    const std::string request =
        "POST /import HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nOrigin: " +
        origin + "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
        "\r\nContent-Length: " + std::to_string(head.size() + size + tail.size()) +
        "\r\nConnection: close\r\n\r\n" + head;
    const int fd = Connect(port);
    if (fd < 0 || !SendAll(fd, request.data(), request.size()))
        return std::string();
    std::string chunk(1 << 20, '\0');
    // The last, short read fails the stream yet still leaves bytes, which gcount catches: 2.5 MiB
    // goes out as two full chunks and one half.
    while (file.read(&chunk[0], static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0)
        if (!SendAll(fd, chunk.data(), static_cast<std::size_t>(file.gcount())))
            return std::string();
    if (!SendAll(fd, tail.data(), tail.size()))
        return std::string();
    const std::string answer = ReadAll(fd);
    const std::size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

// Seconds from the first byte sent to the job's end, as the page sees it; negative on failure.
double UploadOnce(const std::string& db, const std::string& tsv) {
    CSuggestService service(db, CCodePage("1252"));
    CHttpServer server(service, 4);
    // Port 0 lets the system pick a free port; the requests use the one returned.
    const int port = server.Bind("127.0.0.1", 0);
    std::thread serving([&] { server.Run(); });
    const auto start = std::chrono::steady_clock::now();
    const std::string started = PostFile(port, service.PostToken(), tsv);
    double seconds = -1;
    const std::size_t at = started.find("{\"job\":\"");
    if (at == 0) {
        // The matched prefix is 8 characters long, so in {"job":"17"} the next quote is at 10 and
        // the id is the 2 characters from 8.
        const std::string id = started.substr(8, started.find('"', 8) - 8);
        // The page polls five times a second; polling more often measures the import alone.
        for (std::string state;; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
            state = Get(port, "/import/progress?job=" + id);
            // A job that is done with another status leaves seconds at -1, which the caller takes
            // as failure.
            if (state.find("\"done\":true") != std::string::npos) {
                if (state.find("\"status\":200") != std::string::npos)
                    seconds = Seconds(start);
                break;
            }
            if (state.empty())
                break;
        }
    } else {
        std::printf("upload: the server answered %s\n", started.substr(0, 200).c_str());
    }
    // Stop has to come before join, which waits for Run to return.
    server.Stop();
    serving.join();
    return seconds;
}

double ImportOnce(const std::string& db, const std::string& tsv) {
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    const auto start = std::chrono::steady_clock::now();
    ImportFiles(db, {tsv}, options, nullptr);
    return Seconds(start);
}

} // namespace

void UploadAgainstImport(const std::string& dir, const std::string& tsv) {
    const std::string db = dir + "/upload-bench.db";
    // Larger than any real time, so the first round always replaces it.
    double imported = 1e300, uploaded = 1e300;
    for (int round = 0; round < 2; ++round) {
        RemoveInventory(db);
        imported = std::min(imported, ImportOnce(db, tsv));
        RemoveInventory(db);
        const double seconds = UploadOnce(db, tsv);
        if (seconds < 0) {
            std::printf("upload: the import through the server failed\n");
            RemoveInventory(db);
            return;
        }
        uploaded = std::min(uploaded, seconds);
    }
    RemoveInventory(db);
    // The row count is fixed text, not measured, so tsv must hold that many rows. Times of 6.0 s
    // and 5.0 s would print a ratio of 1.200.
    std::printf("upload: 1,000,000 rows through the server's Import page in %.2f s, by ImportFiles "
                "in %.2f s: ratio = upload / ImportFiles = %.3f (goal: within 1.2 x; best of 2 "
                "each)\n",
                uploaded, imported, uploaded / imported);
}

} // namespace tarvelo
