#pragma once

// Helpers for the Windows test programs: pumping the real message loop with a bound, and the
// application object the framework expects.

#include "framework/App.h"
#include "framework/Wnd.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace windows_test {

// Pumps the thread's messages through the framework (PreTranslateMessage included) until
// done() holds or timeoutMs passes; returns done(). Sent messages from other threads are
// handled while it waits.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);

// Pumps what is queued now, without waiting.
void PumpPending();

// Pumps until the thread's queue is empty, for up to 2 s: the input events SendInput queued
// (before it returned) and what they caused are then handled.
void PumpQueuedInput();

// Runs f on another thread, which can then press buttons of a box that f's caller shows.
// The thread is joined by the returned object's destructor.
class CWatcher {
public:
    explicit CWatcher(std::function<void()> watch);
    ~CWatcher();
    CWatcher(const CWatcher&) = delete;
    CWatcher& operator=(const CWatcher&) = delete;

private:
    static DWORD WINAPI Entry(void* pWatcher);
    std::function<void()> m_watch;
    HANDLE m_hThread;
};

// Finds a top-level dialog window (class #32770) of this process with the given caption,
// visible; waits up to timeoutMs.
HWND WaitForDialog(const char* pszCaption, DWORD timeoutMs = 10000);

// The same for a dialog of another process, or of any process when processId is 0.
HWND WaitForTopLevelDialog(DWORD processId, const char* pszCaption, DWORD timeoutMs);

// The same for a message box: a dialog window with the box's text static (id 0xFFFF).
// With pGiveUp, the wait also ends as soon as *pGiveUp is set.
HWND WaitForMessageBox(const char* pszCaption, DWORD timeoutMs = 10000,
                       const std::atomic<bool>* pGiveUp = nullptr);

// The text of a message box (its static with id 0xFFFF).
CString MessageBoxText(HWND hBox);
// The icon a message box shows (its static's id differs between systems), or null.
HICON MessageBoxIcon(HWND hBox);

// The clipboard's text (CF_TEXT), "<no text>" when it holds none, "<clipboard busy>" when
// another window has it open.
std::string ClipboardText();
// Puts this text on the clipboard, in place of what it held.
void SetClipboardText(const char* pszText);

// System colours changed for the object's life: SetSysColors, which tells every top-level
// window and repaints them all; the old colours go back the same way on every way out, so no
// later test sees the changed ones.
class CSysColors {
public:
    explicit CSysColors(std::initializer_list<std::pair<int, COLORREF>> colors);
    ~CSysColors();
    CSysColors(const CSysColors&) = delete;
    CSysColors& operator=(const CSysColors&) = delete;

    bool IsSet() const { return m_bSet; }

private:
    std::vector<int> m_elements;
    std::vector<COLORREF> m_oldColors;
    bool m_bSet = false;
};

} // namespace windows_test
