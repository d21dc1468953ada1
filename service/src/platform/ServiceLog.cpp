#include "service/src/platform/ServiceLog.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

namespace tarvelo {
namespace {

struct SLog {
    std::mutex lock;
    std::string path;
    std::uintmax_t limit = kLogFileLimit;
};

SLog& TheLog() {
    static SLog log;
    return log;
}

std::string TimedLine(const std::string& what) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return std::string(time) + " " + what + "\n";
}

// The file's lines go to FILE.old and the file is emptied in place, not renamed: a background
// server's standard error is the same file, opened for appending, and goes on writing at its
// new end (on Windows a file held open so cannot be renamed over another anyway).
void MoveLinesToOld(const std::filesystem::path& file) {
    std::string lines;
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        lines = text.str();
    }
    std::filesystem::path old = file;
    old += ".old";
    std::ofstream(old, std::ios::binary | std::ios::trunc) << lines;
    std::ofstream(file, std::ios::binary | std::ios::trunc);
}

} // namespace

void LogToFile(const std::string& path, std::uintmax_t limit) {
    SLog& log = TheLog();
    const std::lock_guard<std::mutex> hold(log.lock);
    log.path = path;
    log.limit = limit;
}

void LogEvent(const std::string& what) {
    const std::string line = TimedLine(what);
    SLog& log = TheLog();
    const std::lock_guard<std::mutex> hold(log.lock);
    if (log.path.empty()) {
        std::clog << line << std::flush;
        return;
    }
    const std::filesystem::path file = std::filesystem::u8path(log.path);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > 0 && size + line.size() > log.limit)
        MoveLinesToOld(file);
    std::ofstream(file, std::ios::binary | std::ios::app) << line;
}

} // namespace tarvelo
