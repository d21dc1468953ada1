#pragma once

// The service's log: one line per event (it started or stopped serving, an import, a switch of
// inventory, a refused request), each with its time. A background server writes it to its log
// file, which it keeps to a bounded size; a server in a console writes it there (std::clog).

#include <cstdint>
#include <string>

namespace tarvelo {

// Once the file passes this size, its lines move to FILE.old (replacing the older ones there)
// and the file starts again empty: the log takes at most about twice this much space.
constexpr std::uintmax_t kLogFileLimit = 1 << 20;

// Where the lines go from now on: the file (appended), or std::clog when path is empty.
void LogToFile(const std::string& path, std::uintmax_t limit = kLogFileLimit);

// "2026-12-19 14:05:00 UTC what", on a line of its own. Safe from any thread: lines never mix.
void LogEvent(const std::string& what);

} // namespace tarvelo
