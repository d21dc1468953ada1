#pragma once

// What the Windows server and the commands that stop it share: a running server of ours
// waits on a named event that only it creates, so a stale pid file never stops another program.

#include <string>
#include <windows.h>

namespace tarvelo {

inline std::wstring StopEventName(unsigned long pid) {
    return L"Local\\tarvelo-suggest-stop-" + std::to_wstring(pid);
}

// This program's own executable, in full (empty if Windows cannot say).
std::wstring ThisProgramPath();

// The pid in a pid file, or 0.
unsigned long ReadPidFile(const std::string& path);

// Asks the server of ours with this pid to stop and waits (up to timeoutMs) until it has.
// False when no server of ours runs with that pid.
bool StopServer(unsigned long pid, DWORD timeoutMs, bool& stopped);

namespace platform {
// Windows' own text for an error code ("The system cannot find the file specified").
std::string ErrorText(DWORD error);
} // namespace platform

} // namespace tarvelo
