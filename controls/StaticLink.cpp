#include "controls/StaticLink.h"

#include <shellapi.h>

const CRuntimeClass CStaticLink::s_runtimeClass{"CStaticLink", nullptr, RUNTIME_CLASS(CObject)};
HCURSOR CStaticLink::s_hHandCursor = nullptr;
BOOL CStaticLink::s_bHandCursorTried = FALSE;

namespace {

constexpr WORD kHelpProgramHandCursor = 106;

// The hand cursor of the Windows Help program, copied so it outlives the module; null when the
// program or its cursor is missing.
HCURSOR LoadHandCursor() {
    char szPath[MAX_PATH + 14];
    const UINT length = GetWindowsDirectoryA(szPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    lstrcatA(szPath, "\\winhlp32.exe");
    HMODULE hModule = LoadLibraryA(szPath);
    if (!hModule)
        return nullptr;
    HCURSOR hCursor = nullptr;
    if (HCURSOR hModuleCursor = LoadCursorA(hModule, MAKEINTRESOURCEA(kHelpProgramHandCursor)))
        hCursor = CopyIcon(hModuleCursor);
    FreeLibrary(hModule);
    return hCursor;
}

} // namespace

CStaticLink::CStaticLink(const char* pszTarget, BOOL bSelfDelete)
    : m_strTarget(pszTarget ? pszTarget : ""), m_bSelfDelete(bSelfDelete) {}

CStaticLink::~CStaticLink() = default;

const MessageMap* CStaticLink::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnMessage<WM_NCHITTEST, &CStaticLink::OnNcHitTest>(),
        OnMessageReflect<WM_CTLCOLORSTATIC, &CStaticLink::CtlColor>(),
        OnMessage<WM_LBUTTONDOWN, &CStaticLink::OnLButtonDown>(),
        OnMessage<WM_SETCURSOR, &CStaticLink::OnSetCursor>(),
    };
    static const MessageMap map(entries, CStatic::GetMessageMap());
    return &map;
}

void CStaticLink::PostNcDestroy() {
    if (m_bSelfDelete)
        delete this;
}

HINSTANCE CStaticLink::OpenTarget() {
    if (m_strTarget.IsEmpty())
        return nullptr;
    return ShellExecuteA(nullptr, "open", m_strTarget, nullptr, nullptr, SW_SHOWNORMAL);
}

// The label takes the mouse although its template has no SS_NOTIFY.
LRESULT CStaticLink::OnNcHitTest(CPoint) {
    return HTCLIENT;
}

HBRUSH CStaticLink::CtlColor(HDC hDC, HWND) {
    // Icons, frames and the like keep the parent's colours.
    if ((GetStyle() & 0xFF) > SS_RIGHT)
        return nullptr;
    if (!m_fontUnderline.GetSafeHandle()) {
        LOGFONTA font = {};
        ::GetObjectA(GetFont(), sizeof(font), &font);
        font.lfUnderline = 1;
        m_fontUnderline.CreateFontIndirect(&font);
    }
    // The font stays selected for the static's drawing of its text, which follows this message.
    ::SelectObject(hDC, m_fontUnderline);
    ::SetTextColor(hDC, m_crCurrent);
    ::SetBkMode(hDC, TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CStaticLink::OnLButtonDown(UINT, CPoint) {
    if (m_strTarget.IsEmpty())
        m_strTarget = GetWindowText();
    if (m_strTarget.IsEmpty())
        return;
    const auto result = reinterpret_cast<UINT_PTR>(OpenTarget());
    if (result > 32) {
        m_crCurrent = s_crVisited;
        Invalidate(TRUE);
    } else {
        MessageBeep(MB_OK);
    }
}

// FALSE without default processing leaves the cursor as it was when the pointer came on.
BOOL CStaticLink::OnSetCursor(HWND, UINT, UINT) {
    if (!s_hHandCursor) {
        if (s_bHandCursorTried)
            return FALSE;
        s_hHandCursor = LoadHandCursor();
        s_bHandCursorTried = TRUE;
        if (!s_hHandCursor)
            return FALSE;
    }
    ::SetCursor(s_hHandCursor);
    return TRUE;
}
