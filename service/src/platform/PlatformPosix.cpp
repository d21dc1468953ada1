#include "service/src/platform/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <malloc.h>
#include <microhttpd.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelo::platform {
namespace {

// The pipe on which the background server tells its starter whether it listens.
int g_readyPipe = -1;

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

std::string DataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/tarvelo";
}

bool HeldByAnotherProgram(const std::string&) {
    return false;
}

std::string SystemCodePage() {
    return "1252";
}

std::string SampleInventoryHint() {
    return "`make service-start` builds the sample inventory";
}

std::string SampleInventory() {
    return std::string();
}

std::string InDirectory(const std::string& directory, const std::string& name) {
    return directory + "/" + name;
}

std::string DefaultPidFile() {
    return {};
}

std::string DefaultLogFile() {
    return {};
}

bool FileIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& file) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    device = static_cast<std::uint64_t>(st.st_dev);
    file = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

// A hard link is made only where no file is; the built file's own name then goes.
EMove MoveIfAbsent(const std::string& from, const std::string& to, std::string& why) {
    if (link(from.c_str(), to.c_str()) == 0) {
        std::remove(from.c_str());
        return EMove::Moved;
    }
    if (errno == EEXIST)
        return EMove::TargetExists;
    // A file system without hard links: rename, which would replace a file made meanwhile.
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return EMove::Moved;
    why = std::strerror(errno);
    return EMove::Failed;
}

bool MoveReplacing(const std::string& from, const std::string& to, std::string& why) {
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    why = std::strerror(errno);
    return false;
}

bool WriteNewOwnerOnlyFile(const std::string& path, const std::string& bytes, std::string& why) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const bool written =
        fchmod(fd, 0600) == 0 &&
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        fsync(fd) == 0;
    if (!written)
        why = std::strerror(errno);
    close(fd);
    if (!written)
        unlink(path.c_str());
    return written;
}

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool StderrIsTerminal() {
    return isatty(2);
}

bool StdinIsTerminal() {
    return isatty(0);
}

long ProcessId() {
    return static_cast<long>(getpid());
}

std::string RandomBytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t got = 0; got < n;) {
        const ssize_t read = getrandom(&bytes[got], n - got, 0);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            throw std::runtime_error(std::string("no random bytes: ") + std::strerror(errno));
        got += static_cast<std::size_t>(read);
    }
    return bytes;
}

unsigned ServerPollingFlags() {
    return MHD_USE_EPOLL;
}

// The child starts the server and tells the parent through a pipe whether it listens; the
// parent then returns (and writes the pid file).
int StartInBackground(const std::string&, long& pid) {
    int ready[2] = {-1, -1};
    if (pipe(ready) != 0) {
        std::cerr << "tarvelo-suggest: cannot start in the background: " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    std::cout.flush();
    const pid_t child = fork();
    if (child < 0) {
        std::cerr << "tarvelo-suggest: cannot start in the background: " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    if (child > 0) {
        close(ready[1]);
        char status = 1;
        if (read(ready[0], &status, 1) != 1)
            status = 1;
        close(ready[0]);
        pid = child;
        return status;
    }
    close(ready[0]);
    g_readyPipe = ready[1];
    setsid();
    return -1;
}

bool WritePidFile(const std::string& path, long pid, std::string& why) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    const std::string text = std::to_string(pid) + "\n";
    bool written = fstat(fd, &st) == 0;
    if (written && !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        written = false;
    } else if (written && st.st_nlink > 1) {
        // A hard link would let the write reach a file of another name (and its mode).
        why = "it has other names (hard links)";
        written = false;
    } else if (!written || fchmod(fd, 0644) != 0 || ftruncate(fd, 0) != 0 ||
               write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        why = std::strerror(errno);
        written = false;
    }
    close(fd);
    return written;
}

void StopBackground(long pid) {
    kill(static_cast<pid_t>(pid), SIGTERM);
}

void ReportBackgroundStatus(int status, const std::string& logFile) {
    if (status == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int log =
            logFile.empty() ? null : open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(null, 0);
        dup2(log >= 0 ? log : null, 1);
        dup2(log >= 0 ? log : null, 2);
    }
    if (g_readyPipe >= 0) {
        const char byte = static_cast<char>(status);
        (void)!write(g_readyPipe, &byte, 1);
        close(g_readyPipe);
        g_readyPipe = -1;
    }
}

// By default glibc hands such memory back to the system after each request (madvise,
// mprotect), and each time every other thread's CPU must flush its address cache: with many
// threads that cost more than the pages. The server keeps what it had instead, up to these
// bounds.
void KeepFreedMemoryForTheNextRequest() {
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

// SIGINT and SIGTERM are blocked here, so every thread the server starts inherits the blocked
// mask and Wait() takes them.
CStopRequests::CStopRequests() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

CStopRequests::~CStopRequests() = default;

std::string CStopRequests::Wait() {
    const sigset_t signals = StopSignals();
    int signal = 0;
    sigwait(&signals, &signal);
    return signal == SIGINT ? "the signal SIGINT (Ctrl+C)" : "the signal SIGTERM";
}

} // namespace tarvelo::platform
