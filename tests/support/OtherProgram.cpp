#include "tests/support/OtherProgram.h"
#include "tests/support/UserInput.h"

#include <algorithm>

std::string WindowsPathOf(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

using windows_test::WaitForTopLevelDialog;

bool PollUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}

HWND FocusOf(HWND hWindow) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(hWindow, nullptr), &info);
    return info.hwndFocus;
}

bool ClickIntoControl(HWND hDialog, HWND hControl, DWORD timeoutMs) {
    user_input::Click(hControl);
    return PollUntil([&] { return FocusOf(hDialog) == hControl; }, timeoutMs);
}

std::string TextOf(HWND hWindow) {
    char text[1024] = {};
    SendMessageA(hWindow, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

COtherProgram::COtherProgram(const std::string& path) {
    std::string commandLine = "\"" + (path.rfind('/', 0) == 0 ? WindowsPathOf(path) : path) + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &m_process))
        m_process = {};
}

COtherProgram::~COtherProgram() {
    if (!Started())
        return;
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.hProcess, 1);
        WaitForSingleObject(m_process.hProcess, 5000);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

// The dialog is shown before it is painted, and under Wine the program takes its window system
// events (the pointer entering the new window among them) only once its first painting is done:
// a click sent before then is undone by that entry, which moves the pointer back to where it
// rested, so the press lands there. Input is sent once the program waits for it.
HWND COtherProgram::WaitForDialog(const char* pszCaption, DWORD timeoutMs) const {
    if (!Started())
        return nullptr;
    const DWORD start = GetTickCount();
    const HWND hDialog = WaitForTopLevelDialog(m_process.dwProcessId, pszCaption, timeoutMs);
    const DWORD elapsed = GetTickCount() - start;
    if (hDialog && elapsed < timeoutMs)
        WaitForInputIdle(m_process.hProcess, timeoutMs - elapsed);
    return hDialog;
}

bool COtherProgram::WaitForExit(DWORD timeoutMs, DWORD& exitCode) const {
    if (!Started() || WaitForSingleObject(m_process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    return GetExitCodeProcess(m_process.hProcess, &exitCode) != FALSE;
}
