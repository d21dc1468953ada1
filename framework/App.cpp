/*
 * Holds the one application pointer behind the free functions: construction sets it, destruction
 * clears it, and the lookups of instance and caption have fallbacks for when it is null.
 */
#include "framework/App.h"

#include "framework/Wnd.h"

#include <commctrl.h>
#include <cstdlib>
#include <cstring>

namespace {

CWinApp* g_pApp = nullptr;

} // namespace

CWinApp::CWinApp(const char* pszAppName) {
    g_pApp = this;
    if (pszAppName)
        m_pszAppName = _strdup(pszAppName);
}

CWinApp::~CWinApp() {
    std::free(const_cast<char*>(m_pszAppName));
    // Another CWinApp constructed later keeps the pointer it took over.
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::AttachToCurrentThread(HINSTANCE hInstance) {
    m_hInstance = hInstance;
    m_nThreadID = GetCurrentThreadId();
    m_bAutoDelete = FALSE;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

CString LoadResourceString(UINT nId) {
    char buffer[1024];
    const int length = LoadStringA(AfxGetInstanceHandle(), nId, buffer, sizeof(buffer));
    // A missing id gives length 0 and so an empty string; a longer text is cut to 1023 bytes.
    return CString(buffer, length);
}

CWnd* AfxGetMainWnd() {
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    return g_pApp && g_pApp->m_hInstance ? g_pApp->m_hInstance : GetModuleHandleA(nullptr);
}

int AfxMessageBox(const char* pszText, UINT nType, UINT /*nIdHelp*/) {
    // Applies to plain OK boxes alone: MB_YESNO without an icon stays as passed.
    if ((nType & MB_ICONMASK) == 0 && (nType & MB_TYPEMASK) == MB_OK)
        nType |= MB_ICONEXCLAMATION;
    const char* caption = g_pApp && g_pApp->m_pszAppName ? g_pApp->m_pszAppName : "";
    CWnd* pMainWnd = AfxGetMainWnd();
    HWND owner = pMainWnd ? pMainWnd->GetSafeHwnd() : nullptr;
    // A modal dialog disables its owner, so the box goes over the popup last active there.
    if (owner && !IsWindowEnabled(owner))
        owner = GetLastActivePopup(owner);
    return MessageBoxA(owner, pszText, caption, nType);
}
