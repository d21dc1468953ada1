#pragma once

// Another Windows program run by a test or a benchmark: started from its path in the build
// tree, its top-level dialog found, closed as a user closes it, and its exit code read.

#include "tests/support/WindowsTest.h"

#include <windows.h>

#include <functional>
#include <string>

// The Windows path of a Unix path, through Wine's drive Z:, which is the Unix root.
std::string WindowsPathOf(const std::string& unixPath);

// Polls done() until it holds or timeoutMs passes; returns done(). For a process that has no
// windows of its own to pump.
bool PollUntil(const std::function<bool()>& done, DWORD timeoutMs);

// The control that has the focus in the thread of another process's window.
HWND FocusOf(HWND hWindow);

// Clicks a control of another process's dialog as a user does and waits until it has the
// focus; false if it has not within timeoutMs.
bool ClickIntoControl(HWND hDialog, HWND hControl, DWORD timeoutMs);

// The text of a control of another process, as typed. GetWindowText would give its creation
// text: across processes it does not ask the window.
std::string TextOf(HWND hWindow);

class COtherProgram {
public:
    // Starts the program, named by a Unix path or a Windows one (such as an installed
    // program's); Started() says whether it could be.
    explicit COtherProgram(const std::string& path);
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
