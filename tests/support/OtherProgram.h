#pragma once

// Another Windows program run by a test or a benchmark: started from its path in the build
// tree, its top-level dialog found, closed as a user closes it, and its exit code read.

#include <windows.h>

#include <string>

// The Windows path of a Unix path, through Wine's drive Z:, which is the Unix root.
std::string WindowsPathOf(const std::string& unixPath);

// The first visible top-level dialog (class #32770) with this caption, of the given process
// or of any process when processId is 0; polled until timeoutMs has passed.
HWND WaitForTopLevelDialog(DWORD processId, const char* pszCaption, DWORD timeoutMs);

class COtherProgram {
public:
    // Starts the program; Started() says whether it could be.
    explicit COtherProgram(const std::string& unixPath);
    // Ends the program if it still runs, so a failed test leaves nothing behind.
    ~COtherProgram();
    COtherProgram(const COtherProgram&) = delete;
    COtherProgram& operator=(const COtherProgram&) = delete;

    bool Started() const { return m_process.hProcess != nullptr; }
    DWORD ProcessId() const { return m_process.dwProcessId; }
    HANDLE Process() const { return m_process.hProcess; }

    HWND WaitForDialog(const char* pszCaption, DWORD timeoutMs) const;
    // True if the program ended within timeoutMs; its exit code goes to exitCode.
    bool WaitForExit(DWORD timeoutMs, DWORD& exitCode) const;

private:
    PROCESS_INFORMATION m_process = {};
};
