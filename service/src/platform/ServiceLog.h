#pragma once

// The service's log: one line per event (it started or stopped serving, an import, a switch of
// inventory, a refused request), each with its time. A background server's standard error is
// its log file.

#include <string>

namespace tarvelo {

// "2026-12-19 14:05:00 UTC what", on a line of its own.
void LogEvent(const std::string& what);

} // namespace tarvelo
