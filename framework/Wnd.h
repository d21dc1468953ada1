#pragma once

#include "framework/MessageMap.h"
#include "framework/Object.h"
#include "framework/String.h"

#include <windows.h>

// A window object bound to an existing window by subclassing it. The object does not own the
// window's life: DestroyWindow ends it, and the binding is cleared at WM_NCDESTROY, after which
// PostNcDestroy runs (a class may delete itself there).
class CWnd : public CObject {
public:
    CWnd() = default;
    ~CWnd() override;

    // Attributes
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object bound to a window, or null when none is.
    static CWnd* FromHandle(HWND hWnd);

    // Binding. Attach only names the window, for sending it messages; SubclassWindow also
    // routes its messages through this object.
    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();
    // Creates a window bound to this object from its first message on (WM_GETMINMAXINFO,
    // WM_NCCREATE, ...). The class may be any registered class; its procedure becomes the
    // one this object's messages fall back to. FALSE when the window could not be made.
    BOOL CreateEx(DWORD dwExStyle, const char* pszClassName, const char* pszWindowName,
                  DWORD dwStyle, const RECT& rect, HWND hWndParent, UINT nID,
                  LPVOID lpParam = nullptr);

    // Overrides
    virtual void PreSubclassWindow() {}
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Routes a message through the table. A top-level window first passes WM_SYSCOLORCHANGE,
    // which the system sends to top-level windows only, on to every window inside it.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Routes WM_COMMAND through the table; TRUE when a row took it.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Routes WM_NOTIFY through the table; TRUE when a row took it.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A message the parent received about this window, offered back to it first.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual void PostNcDestroy() {}
    virtual const MessageMap* GetMessageMap() const;

    // The message the window of the calling thread is handling now.
    static const MSG* GetCurrentMessage();
    // The default processing of the current message.
    LRESULT Default();

    // Offers the message to PreTranslateMessage of its window and of each parent up to the
    // top-level window; TRUE when one of them took it.
    static BOOL WalkPreTranslateTree(MSG* pMsg);

    // Operations
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    void SetWindowText(const char* pszText) { ::SetWindowTextA(m_hWnd, pszText); }
    void GetWindowText(CString& strText) const;
    CString GetWindowText() const;
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    BOOL DestroyWindow();
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(RECT* pRect) const { ::GetClientRect(m_hWnd, pRect); }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, bRedraw); }
    void RedrawWindow(UINT nFlags) { ::RedrawWindow(m_hWnd, nullptr, nullptr, nFlags); }
    HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    // The owner of a top-level window, or the parent of a child.
    HWND GetOwner() const {
        HWND hOwner = ::GetWindow(m_hWnd, GW_OWNER);
        return hOwner ? hOwner : ::GetParent(m_hWnd);
    }
    DWORD GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    void InvalidateRect(const RECT* pRect, BOOL bErase = TRUE) {
        ::InvalidateRect(m_hWnd, pRect, bErase);
    }
    void GetWindowRect(RECT* pRect) const { ::GetWindowRect(m_hWnd, pRect); }
    void ScreenToClient(POINT* pPoint) const { ::ScreenToClient(m_hWnd, pPoint); }
    void ClientToScreen(POINT* pPoint) const { ::ClientToScreen(m_hWnd, pPoint); }
    void ClientToScreen(RECT* pRect) const {
        ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(pRect), 2);
    }
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
        return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
    }
    HMENU GetSystemMenu(BOOL bRevert) const { return ::GetSystemMenu(m_hWnd, bRevert); }
    BOOL SetMenu(HMENU hMenu) { return ::SetMenu(m_hWnd, hMenu); }

    // Mouse capture and the window under a point, for the calling thread.
    HWND SetCapture() { return ::SetCapture(m_hWnd); }
    static HWND GetCapture() { return ::GetCapture(); }
    static BOOL ReleaseCapture() { return ::ReleaseCapture(); }
    static HWND WindowFromPoint(POINT point) { return ::WindowFromPoint(point); }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                                   reinterpret_cast<LPARAM>(hIcon)));
    }

protected:
    HWND m_hWnd = nullptr;

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    // Runs WindowProc with the current message set, unbinding at WM_NCDESTROY.
    static LRESULT Dispatch(CWnd* pWnd, const MSG& msg) noexcept;
    BOOL ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    static LRESULT CALLBACK CreationHook(int nCode, WPARAM wParam, LPARAM lParam) noexcept;

    WNDPROC m_pfnSuper = nullptr;
    friend class CDialog;
};
