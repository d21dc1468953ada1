/*
 * Drives a test's windows from inside its process and from a second thread. The pumping functions
 * share one loop that hands messages to the framework before dispatching them, so a condition can
 * be awaited while windows stay responsive. A watcher thread typically polls for a dialog by
 * caption while the main thread is busy showing it, and its destructor pumps until that thread
 * ends. The dialog waits all go through one polling search, which sleeps and pumps nothing.
 */
#include "tests/support/WindowsTest.h"

namespace windows_test {

void PumpPending() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A true result means the framework consumed the message, so it must not be translated or
        // dispatched a second time.
        if (!CWnd::WalkPreTranslateTree(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        if (done())
            return true;
        // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
        // present count of 0x10 give 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        // Waits at most 50 ms, since done() may turn true without any message arriving; with a
        // timeout of 120 and 100 elapsed, it waits 20.
        MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                  timeoutMs - elapsed > 50 ? 50 : timeoutMs - elapsed, QS_ALLINPUT);
    }
}

void PumpQueuedInput() {
    // The high word tells what is in the queue now; the low word would tell only what was added
    // since the last check.
    PumpUntil([] { return HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0; }, 2000);
}

CWatcher::CWatcher(std::function<void()> watch) : m_watch(std::move(watch)) {
    // The thread may run at once, so m_watch has to be set before this, as the initializer list
    // does.
    m_hThread = CreateThread(nullptr, 0, &CWatcher::Entry, this, 0, nullptr);
}

CWatcher::~CWatcher() {
    // The watched box may be waiting for this thread's button press: keep pumping.
    PumpUntil([this] { return WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0; }, 30000);
    CloseHandle(m_hThread);
}

DWORD WINAPI CWatcher::Entry(void* pWatcher) {
    static_cast<CWatcher*>(pWatcher)->m_watch();
    return 0;
}

namespace {

struct DialogSearch {
    DWORD processId; // 0: any process
    const char* pszCaption;
    bool messageBox;
    HWND hFound;
};

BOOL CALLBACK MatchDialog(HWND hWnd, LPARAM lParam) {
    auto* pSearch = reinterpret_cast<DialogSearch*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(hWnd, &processId);
    char className[32] = {};
    char caption[256] = {};
    GetClassNameA(hWnd, className, sizeof(className));
    GetWindowTextA(hWnd, caption, sizeof(caption));
    if ((pSearch->processId == 0 || processId == pSearch->processId) && IsWindowVisible(hWnd) &&
        lstrcmpA(className, "#32770") == 0 && lstrcmpA(caption, pSearch->pszCaption) == 0 &&
        (!pSearch->messageBox || GetDlgItem(hWnd, 0xFFFF))) {
        // Returning FALSE ends the enumeration, so the first match wins.
        pSearch->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

namespace {

HWND WaitForWindow(DWORD processId, const char* pszCaption, bool messageBox, DWORD timeoutMs,
                   const std::atomic<bool>* pGiveUp = nullptr) {
    const DWORD start = GetTickCount();
    // The search comes before the checks, so a zero timeout or an already set *pGiveUp still gets
    // one look.
    do {
        DialogSearch search{processId, pszCaption, messageBox, nullptr};
        EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
        if (search.hFound)
            return search.hFound;
        Sleep(10);
    } while (GetTickCount() - start < timeoutMs && !(pGiveUp && *pGiveUp));
    return nullptr;
}

} // namespace

HWND WaitForDialog(const char* pszCaption, DWORD timeoutMs) {
    return WaitForWindow(GetCurrentProcessId(), pszCaption, false, timeoutMs);
}

HWND WaitForMessageBox(const char* pszCaption, DWORD timeoutMs, const std::atomic<bool>* pGiveUp) {
    return WaitForWindow(GetCurrentProcessId(), pszCaption, true, timeoutMs, pGiveUp);
}

HWND WaitForTopLevelDialog(DWORD processId, const char* pszCaption, DWORD timeoutMs) {
    return WaitForWindow(processId, pszCaption, false, timeoutMs);
}

CString MessageBoxText(HWND hBox) {
    char text[1024] = {};
    GetDlgItemTextA(hBox, 0xFFFF, text, sizeof(text));
    return CString(text);
}

HICON MessageBoxIcon(HWND hBox) {
    for (HWND hChild = GetWindow(hBox, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        // Controls that don't know this message answer 0 and are passed over.
        if (HICON hIcon = reinterpret_cast<HICON>(SendMessageA(hChild, STM_GETICON, 0, 0)))
            return hIcon;
    }
    return nullptr;
}

std::string ClipboardText() {
    std::string text = "<no text>";
    if (!OpenClipboard(nullptr))
        return "<clipboard busy>";
    if (HANDLE hData = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(hData));
        GlobalUnlock(hData);
    }
    CloseClipboard();
    return text;
}

void SetClipboardText(const char* pszText) {
    OpenClipboard(nullptr);
    EmptyClipboard();
    HGLOBAL hText = GlobalAlloc(GMEM_MOVEABLE, lstrlenA(pszText) + 1);
    lstrcpyA(static_cast<char*>(GlobalLock(hText)), pszText);
    GlobalUnlock(hText);
    // On success the system owns the memory, so it is not freed here.
    SetClipboardData(CF_TEXT, hText);
    CloseClipboard();
}

CSysColors::CSysColors(std::initializer_list<std::pair<int, COLORREF>> colors) {
    std::vector<COLORREF> newColors;
    for (const auto& [element, color] : colors) {
        m_elements.push_back(element);
        // Read before SetSysColors changes it; the same index in each vector belongs to one
        // element.
        m_oldColors.push_back(GetSysColor(element));
        newColors.push_back(color);
    }
    const int count = static_cast<int>(m_elements.size());
    m_bSet = SetSysColors(count, m_elements.data(), newColors.data()) != FALSE;
}

CSysColors::~CSysColors() {
    if (m_bSet)
        SetSysColors(static_cast<int>(m_elements.size()), m_elements.data(), m_oldColors.data());
}

} // namespace windows_test
