/*
 * Ties window objects to Windows windows and routes their messages. A thread-local creation hook
 * lets CreateEx bind an object before its window's first message, while SubclassWindow binds one
 * to a window that exists already. From then on WndProc looks the object up in a lock-guarded
 * table and Dispatch runs its WindowProc, which offers the message to the child it concerns, then
 * to the object's message map, then to the procedure the window had before. WM_NCDESTROY ends the
 * binding. The current message and the creation state are kept per thread, saved and restored
 * around nested calls.
 */
#include "framework/Wnd.h"

#include "framework/App.h"
#include "framework/Exception.h"

#include <unordered_map>
#include <utility>

namespace {

// The objects bound to windows, found on every message a window gets. A table of the process's
// own rather than a window property: under Wine each property lookup is a round trip to the
// window server, which made every message to a bound window about a hundred times dearer.
class CBindings {
public:
    // The shared lock covers the table only, not the life of the object returned.
    CWnd* Find(HWND hWnd) {
        AcquireSRWLockShared(&m_lock);
        const auto found = m_objects.find(hWnd);
        CWnd* pWnd = found == m_objects.end() ? nullptr : found->second;
        ReleaseSRWLockShared(&m_lock);
        return pWnd;
    }
    void Bind(HWND hWnd, CWnd* pWnd) {
        AcquireSRWLockExclusive(&m_lock);
        m_objects[hWnd] = pWnd;
        ReleaseSRWLockExclusive(&m_lock);
    }
    void Unbind(HWND hWnd) {
        AcquireSRWLockExclusive(&m_lock);
        m_objects.erase(hWnd);
        ReleaseSRWLockExclusive(&m_lock);
    }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::unordered_map<HWND, CWnd*> m_objects;
};

// Made on first use and never destroyed, so windows may still unbind during static destruction.
CBindings& Bindings() {
    static CBindings* pBindings = new CBindings;
    return *pBindings;
}

// Points at the message Dispatch is working on, so it is valid only during that call and null
// outside one.
thread_local const MSG* t_pCurrentMessage = nullptr;

// The object whose window CreateEx is making on this thread, bound by the creation hook.
thread_local CWnd* t_pWndInit = nullptr;
// Read only while t_pWndInit is set; it may hold a class atom instead of a string.
thread_local const char* t_pszClassInit = nullptr;
thread_local HHOOK t_hCreationHook = nullptr;

// The child window a parent's message is about, or null for messages that are not about one.
HWND ChildOf(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Menu and accelerator commands carry a null lParam, which FromHandle turns into no object, so
    // they are not reflected.
    case WM_COMMAND:
        return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
        return reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    case WM_DRAWITEM: {
        const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For an owner-drawn menu item hwndItem holds a menu handle, which must not be looked up
        // as a window.
        return pItem->CtlType == ODT_MENU ? nullptr : pItem->hwndItem;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<HWND>(lParam);
    default:
        (void)wParam;
        return nullptr;
    }
}

bool IsColorMessage(UINT message) {
    // The seven colour messages have consecutive numbers, 0x0132 to 0x0138, so a range test covers
    // them.
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The system tells only top-level windows that the system colours changed, but the controls
// inside them paint with those colours too, the platform's own controls among them.
bool IsTopLevelOnlyNotice(UINT message) {
    return message == WM_SYSCOLORCHANGE;
}

void SendToDescendants(HWND hWnd, const MSG& msg) {
    // EnumChildWindows walks the children's children as well.
    EnumChildWindows(
        hWnd,
        [](HWND hChild, LPARAM lParam) -> BOOL {
            const auto* pMsg = reinterpret_cast<const MSG*>(lParam);
            ::SendMessageA(hChild, pMsg->message, pMsg->wParam, pMsg->lParam);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&msg));
}

} // namespace

// Without this the window would go on sending its messages to a deleted object. An object that was
// merely attached has no m_pfnSuper and leaves its window alone.
CWnd::~CWnd() {
    if (m_pfnSuper)
        UnsubclassWindow();
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    m_hWnd = nullptr;
    return hWnd;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    return hWnd ? Bindings().Find(hWnd) : nullptr;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // Keeps the binding one to one: an object with a window, a dead or null handle, and a window
    // that already has an object are all refused.
    if (m_hWnd || !IsWindow(hWnd) || FromHandle(hWnd))
        return FALSE;
    m_hWnd = hWnd;
    // The table entry must exist before the procedure is swapped, because WndProc finds the object
    // through it. During PreSubclassWindow m_hWnd is already set, but messages still go to the old
    // procedure and m_pfnSuper is null.
    Bindings().Bind(hWnd, this);
    PreSubclassWindow();
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WndProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    return SubclassWindow(::GetDlgItem(pParent->GetSafeHwnd(), nID));
}

namespace {

// Windows may make a window of its own (the thread's IME window) inside CreateWindowEx before
// ours, so the hook binds the first window of the class asked for.
bool IsClassInit(const char* pszClassName) {
    // An atom is a small integer stored in the pointer and must not be read as a string, so it is
    // compared by value. An atom never matches a name.
    if (IS_INTRESOURCE(pszClassName) || IS_INTRESOURCE(t_pszClassInit))
        return pszClassName == t_pszClassInit;
    return lstrcmpiA(pszClassName, t_pszClassInit) == 0;
}

} // namespace

// The creation hook runs before the window gets its first message, so the object sees them all.
LRESULT CALLBACK CWnd::CreationHook(int nCode, WPARAM wParam, LPARAM lParam) noexcept {
    const auto* pCreate = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
    // lParam is a CBT_CREATEWNDA only for HCBT_CREATEWND, so the code is tested before pCreate is
    // read.
    if (nCode == HCBT_CREATEWND && t_pWndInit && IsClassInit(pCreate->lpcs->lpszClass)) {
        // Cleared before binding, so windows made while this one is being created are not bound to
        // the same object.
        CWnd* pWnd = std::exchange(t_pWndInit, nullptr);
        pWnd->SubclassWindow(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(t_hCreationHook, nCode, wParam, lParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* pszClassName, const char* pszWindowName,
                    DWORD dwStyle, const RECT& rect, HWND hWndParent, UINT nID, LPVOID lpParam) {
    if (m_hWnd)
        return FALSE;
    // A handler running during creation may call CreateEx again; each call puts back the hook
    // handle it found.
    HHOOK hOuterHook = t_hCreationHook;
    t_hCreationHook = SetWindowsHookExA(WH_CBT, &CWnd::CreationHook, nullptr, GetCurrentThreadId());
    if (!t_hCreationHook) {
        t_hCreationHook = hOuterHook;
        return FALSE;
    }
    t_pWndInit = this;
    t_pszClassInit = pszClassName;
    // For a child window this parameter carries the control ID; for other windows nID is ignored.
    HMENU hMenuOrId =
        (dwStyle & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)) : nullptr;
    // The rectangle becomes a position and a size: {10, 20, 110, 70} gives a window at 10, 20 that
    // is 100 wide and 50 high.
    HWND hWnd = CreateWindowExA(dwExStyle, pszClassName, pszWindowName, dwStyle, rect.left,
                                rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                hWndParent, hMenuOrId, AfxGetInstanceHandle(), lpParam);
    // If creation failed before the hook bound the object, it must not stay pending for a later
    // window.
    t_pWndInit = nullptr;
    UnhookWindowsHookEx(t_hCreationHook);
    t_hCreationHook = hOuterHook;
    return hWnd != nullptr;
}

HWND CWnd::UnsubclassWindow() {
    HWND hWnd = m_hWnd;
    if (!hWnd || !m_pfnSuper)
        return nullptr;
    // The reverse order of SubclassWindow: the old procedure returns first, so a message arriving
    // before the entry is erased still reaches it. The window itself lives on.
    SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    Bindings().Unbind(hWnd);
    m_pfnSuper = nullptr;
    m_hWnd = nullptr;
    return hWnd;
}

const MessageMap* CWnd::GetMessageMap() const {
    static const MessageMap map(nullptr);
    return &map;
}

const MSG* CWnd::GetCurrentMessage() {
    return t_pCurrentMessage;
}

// Call it only while a message is being handled, since it reads the current message without a null
// test. It passes on the parameters as they arrived, whatever the handler did with its copies.
LRESULT CWnd::Default() {
    const MSG* pMsg = t_pCurrentMessage;
    return DefWindowProc(pMsg->message, pMsg->wParam, pMsg->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // CallWindowProcA is required because SetWindowLongPtrA may return a special handle, not a
    // callable address, when the procedure is a Unicode one.
    if (m_pfnSuper)
        return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(MSG* pMsg) {
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandle(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        // GetParent gives the owner of a popup, so the walk ends at the first window that is not a
        // child and does not climb into the owner.
        if (!(GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

void CWnd::GetWindowText(CString& strText) const {
    // The length leaves out the terminating null, which the buffer size passed to GetWindowTextA
    // must count.
    const int length = GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, strText.GetBuffer(length), length + 1);
    strText.ReleaseBuffer();
}

CString CWnd::GetWindowText() const {
    CString strText;
    GetWindowText(strText);
    return strText;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // A Command row matches its ID with any code, a Control row needs both. With wParam 0x00010064
    // the ID is 100 and the code 1. The handler's return value is dropped and it gets 0 for
    // lParam.
    const MessageEntry* pEntry = GetMessageMap()->Find([&](const MessageEntry& e) {
        return (e.kind == MessageEntry::Kind::Command && e.id == id) ||
               (e.kind == MessageEntry::Kind::Control && e.id == id && e.code == code);
    });
    if (!pEntry)
        return FALSE;
    pEntry->call(*this, wParam, 0);
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    const MessageEntry* pEntry = GetMessageMap()->Find([&](const MessageEntry& e) {
        return e.kind == MessageEntry::Kind::Notify && e.id == pHeader->idFrom &&
               e.code == pHeader->code;
    });
    if (!pEntry)
        return FALSE;
    *pResult = pEntry->call(*this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const UINT code = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
    const MessageEntry* pEntry = GetMessageMap()->Find([&](const MessageEntry& e) {
        if (message == WM_NOTIFY)
            return e.kind == MessageEntry::Kind::ReflectNotify && e.code == code;
        // Reflected messages other than WM_NOTIFY are matched by number alone, so one WM_COMMAND
        // row receives every notification code.
        return e.kind == MessageEntry::Kind::ReflectMessage && e.message == message;
    });
    if (!pEntry)
        return FALSE;
    *pResult = pEntry->call(*this, wParam, lParam);
    // A colour handler that gives no brush leaves the message to the parent.
    return !(IsColorMessage(message) && *pResult == 0);
}

BOOL CWnd::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    CWnd* pChild = FromHandle(ChildOf(message, wParam, lParam));
    return pChild && pChild != this && pChild->OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Bound children are stopped by the WS_CHILD test, so they do not pass the notice on a second
    // time.
    if (IsTopLevelOnlyNotice(message) && !(GetStyle() & WS_CHILD))
        SendToDescendants(m_hWnd, MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}});
    LRESULT result = 0;
    if (ReflectToChild(message, wParam, lParam, &result))
        return result;
    // WM_COMMAND and WM_NOTIFY are looked up only through these two overrides; a plain Message row
    // for either is not consulted. When no row takes them they go on to the default processing.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam))
            return 0;
    } else if (message == WM_NOTIFY) {
        if (OnNotify(wParam, lParam, &result))
            return result;
    } else if (const MessageEntry* pEntry = GetMessageMap()->Find([&](const MessageEntry& e) {
                   return e.kind == MessageEntry::Kind::Message && e.message == message;
               })) {
        return pEntry->call(*this, wParam, lParam);
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CALLBACK CWnd::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    CWnd* pWnd = FromHandle(hWnd);
    if (!pWnd)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    // Time and cursor position are filled with zeros, so GetCurrentMessage gives no real values
    // for them.
    return Dispatch(pWnd, MSG{hWnd, message, wParam, lParam, 0, {0, 0}});
}

LRESULT CWnd::Dispatch(CWnd* pWnd, const MSG& msg) noexcept {
    // A handler that sends a message re-enters Dispatch, so the outer message is restored
    // afterwards for Default to find.
    const MSG* pOuterMessage = t_pCurrentMessage;
    t_pCurrentMessage = &msg;
    LRESULT result = 0;
    // Exceptions must not pass through the system's window code; after one the result stays 0.
    try {
        result = pWnd->WindowProc(msg.message, msg.wParam, msg.lParam);
    } catch (const CException& e) {
        e.ReportError();
    } catch (...) {
        ReportUnexpectedException();
    }
    t_pCurrentMessage = pOuterMessage;
    // The message is tested first, so after any other message the object is not touched again and
    // a handler may already have deleted it.
    if (msg.message == WM_NCDESTROY && pWnd->m_hWnd == msg.hwnd) {
        pWnd->UnsubclassWindow();
        // Must come last, as the object may delete itself here; its handle is already cleared, so
        // the destructor does not unbind again. It runs outside the try block of a noexcept
        // function, so an exception leaving it would end the program.
        pWnd->PostNcDestroy();
    }
    return result;
}
