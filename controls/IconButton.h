#pragma once

#include "framework/Controls.h"
#include "framework/Gdi.h"
#include "framework/String.h"
#include "framework/ToolTipCtrl.h"

// A push button drawn by its owner: an icon beside (or above) its caption, flat until the
// pointer is over it, then a raised one-pixel frame, sunken while pressed; a tooltip whose
// text comes from the string table. It also draws a three-dimensional look, a see-through
// background copied once from the parent, and a focus rectangle; the program uses the flat look.
class CIconButton : public CButton {
public:
    CIconButton();
    ~CIconButton() override;

    // Attributes
    COLORREF GetNormalBkColor() const { return m_crNormalBk; }
    COLORREF GetNormalTextColor() const { return m_crNormalText; }
    COLORREF GetHotBkColor() const { return m_crHotBk; }
    COLORREF GetHotTextColor() const { return m_crHotText; }
    BOOL IsDefaultButton() const { return m_bDefaultButton; }

    // Operations
    // Loads the icons (0 for nNormalIconId: the hot icon in every state) and repaints at once.
    void LoadIcons(UINT nHotIconId, UINT nNormalIconId);
    // The same with icons the caller loaded. The size is twice the hot icon's hotspot; the
    // button does not destroy the icons.
    void SetIcons(HICON hHot, HICON hNormal);
    // The tooltip's text from the string table; an empty or missing string does nothing.
    void SetTipText(UINT nStringId, BOOL bActivate);
    void SetTipText(const CString* pText, BOOL bActivate);
    void EnsureTipCtrl();
    // The colours back to the current system colours; with bRepaint, the button repaints.
    void ResetNormalBkColor(BOOL bRepaint);
    void ResetNormalTextColor(BOOL bRepaint);
    void ResetHotBkColor(BOOL bRepaint);
    void ResetHotTextColor(BOOL bRepaint);

    // The looks the program leaves at their defaults, for other uses of the control.
    // nLayout 0: icon left of the caption; 1: above it; other: at the top-left corner.
    void SetLayout(int nLayout) { m_nLayout = nLayout; }
    void SetWithCaption(BOOL bWithCaption) { m_bWithCaption = bWithCaption; }
    void SetFlatStyle(BOOL bFlatStyle) { m_bFlatStyle = bFlatStyle; }
    void SetFlatFocusRect(BOOL bFlatFocusRect) { m_bFlatFocusRect = bFlatFocusRect; }
    void SetSeeThrough(BOOL bSeeThrough) { m_bSeeThrough = bSeeThrough; }

    // Overrides
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(DRAWITEMSTRUCT* pDrawItem) override;
    const MessageMap* GetMessageMap() const override;

protected:
    // Drawing steps: the icon placed and drawn, the caption rectangle narrowed past it; the
    // cached parent background.
    void DrawIconPart(CDC* pDC, const CString& strCaption, const RECT* pItem, RECT* pCaption,
                      BOOL bPressed, BOOL bDisabled);
    void PaintParentBackground(CDC* pDC);

private:
    void ResetColor(COLORREF& crColor, int nSysColor, BOOL bRepaint);
    void OnCaptureChanged(HWND hWndNewCapture);
    BOOL OnSetCursor(HWND hWnd, UINT nHitTest, UINT message);
    void OnKillFocus(HWND hWndNewFocus);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseLeave();
    void OnSysColorChange();
    void TrackMouseLeave();
    UINT OnGetDlgCode();
    void DrawEdges(CDC& dc, const CRect& rect, BOOL bPressed);
    void DrawCaption(CDC& dc, const CString& strCaption, CRect caption, BOOL bPressed,
                     BOOL bDisabled, COLORREF crBk);

    int m_nLayout = 0;
    BOOL m_bWithCaption = TRUE;
    BOOL m_bEdges = TRUE;
    BOOL m_bFlatStyle = TRUE;
    BOOL m_bHot = FALSE;
    BOOL m_bFlatFocusRect = FALSE;
    HCURSOR m_hOverCursor = nullptr;
    CToolTipCtrl m_wndTip;
    HICON m_hIconHot = nullptr;
    HICON m_hIconNormal = nullptr;
    BYTE m_nIconHeight = 0;
    BYTE m_nIconWidth = 0;
    CDC m_dcParentCopy;
    CBitmap m_bmpParentCopy;
    // Keeps the cache bitmap selected into m_dcParentCopy and puts back the one it replaced.
    CSelection m_keepParentCopy;
    BOOL m_bSeeThrough = FALSE;
    BOOL m_bDefaultButton = FALSE;
    COLORREF m_crNormalBk = 0;
    COLORREF m_crNormalText = 0;
    COLORREF m_crHotBk = 0;
    COLORREF m_crHotText = 0;
};
