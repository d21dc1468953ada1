#pragma once

#include "framework/Controls.h"
#include "framework/Gdi.h"
#include "framework/String.h"

// A static text turned into a hyperlink: drawn underlined in blue, purple once opened, with
// the hand cursor over it; a click opens the target (or, with none, the label's own text)
// through the shell.
class CStaticLink : public CStatic {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CStaticLink); }

    static constexpr COLORREF s_crNotVisited = RGB(0, 0, 255);
    static constexpr COLORREF s_crVisited = RGB(128, 0, 128);

    // A null target: the label's text is taken on the first click. With bSelfDelete the object
    // deletes itself once its window is gone.
    explicit CStaticLink(const char* pszTarget = nullptr, BOOL bSelfDelete = FALSE);
    ~CStaticLink() override;

    // Attributes: what a click opens (an address or a file)
    const CString& GetTarget() const { return m_strTarget; }
    void SetTarget(const char* pszTarget) { m_strTarget = pszTarget; }

    // Operations
    // Opens the target with the shell's "open" verb; null and nothing done when it is empty.
    HINSTANCE OpenTarget();

protected:
    void PostNcDestroy() override;
    const MessageMap* GetMessageMap() const override;

private:
    LRESULT OnNcHitTest(CPoint point);
    HBRUSH CtlColor(HDC hDC, HWND hWndStatic);
    void OnLButtonDown(UINT nFlags, CPoint point);
    BOOL OnSetCursor(HWND hWnd, UINT nHitTest, UINT message);

    CString m_strTarget;
    COLORREF m_crCurrent = s_crNotVisited;
    CFont m_fontUnderline;
    BOOL m_bSelfDelete;

    // Cursor resource 106 of the Windows Help program, loaded once per process.
    static HCURSOR s_hHandCursor;
    static BOOL s_bHandCursorTried;
};
