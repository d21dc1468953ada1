#include "service/src/platform/ServiceLog.h"

#include <ctime>
#include <iostream>

namespace tarvelo {

void LogEvent(const std::string& what) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S UTC", &utc);
    // One write, so that lines of several server threads never mix.
    std::clog << (std::string(time) + " " + what + "\n") << std::flush;
}

} // namespace tarvelo
