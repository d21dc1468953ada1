#include "controls/IconButton.h"

#include "framework/App.h"

namespace {

constexpr UINT kTipToolId = 1;

// A one-pixel polyline of three points in a solid pen of a system colour; the previous pen goes
// back when it is drawn.
void DrawCorner(CDC& dc, int nSysColor, POINT a, POINT b, POINT c) {
    CPen pen(PS_SOLID, 0, GetSysColor(nSysColor));
    CSelection keepPen = dc.Select(pen);
    const POINT points[] = {a, b, c};
    dc.Polyline(points, 3);
}

} // namespace

CIconButton::CIconButton() {
    ResetNormalBkColor(FALSE);
    ResetNormalTextColor(FALSE);
    ResetHotBkColor(FALSE);
    ResetHotTextColor(FALSE);
}

// The icons stay loaded for the life of the process. The members end in reverse order: the
// parent copy's saved bitmap goes back before the cache bitmap and its DC are deleted.
CIconButton::~CIconButton() = default;

const MessageMap* CIconButton::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnMessage<WM_CAPTURECHANGED, &CIconButton::OnCaptureChanged>(),
        OnMessage<WM_SETCURSOR, &CIconButton::OnSetCursor>(),
        OnMessage<WM_KILLFOCUS, &CIconButton::OnKillFocus>(),
        OnMessage<WM_MOUSEMOVE, &CIconButton::OnMouseMove>(),
        OnMessage<WM_MOUSELEAVE, &CIconButton::OnMouseLeave>(),
        OnMessage<WM_SYSCOLORCHANGE, &CIconButton::OnSysColorChange>(),
        OnMessage<WM_GETDLGCODE, &CIconButton::OnGetDlgCode>(),
    };
    static const MessageMap map(entries, CButton::GetMessageMap());
    return &map;
}

void CIconButton::PreSubclassWindow() {
    const UINT nStyle = GetStyle() & 0xFF;
    if (nStyle & BS_DEFPUSHBUTTON)
        m_bDefaultButton = TRUE;
    SetButtonStyle(nStyle | BS_OWNERDRAW, TRUE);
    CButton::PreSubclassWindow();
}

void CIconButton::LoadIcons(UINT nHotIconId, UINT nNormalIconId) {
    const auto load = [](UINT nId) {
        return static_cast<HICON>(LoadImageA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(LOWORD(nId)),
                                             IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    };
    HICON hHot = load(nHotIconId);
    SetIcons(hHot, nNormalIconId ? load(nNormalIconId) : hHot);
}

void CIconButton::SetIcons(HICON hHot, HICON hNormal) {
    m_hIconHot = hHot;
    m_hIconNormal = hNormal;
    // The size is taken from the hotspot, which is the centre of an ordinary icon.
    ICONINFO info = {};
    if (m_hIconHot && GetIconInfo(m_hIconHot, &info)) {
        // GetIconInfo hands over copies of the icon's bitmaps.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    m_nIconWidth = static_cast<BYTE>(2 * info.xHotspot);
    m_nIconHeight = static_cast<BYTE>(2 * info.yHotspot);
    RedrawWindow(RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Tooltip

void CIconButton::EnsureTipCtrl() {
    if (m_wndTip.GetSafeHwnd())
        return;
    // A plain tooltip, without TTS_ALWAYSTIP: it shows only while the program's window is active.
    m_wndTip.Create(this, 0);
    m_wndTip.Activate(FALSE);
}

void CIconButton::SetTipText(UINT nStringId, BOOL bActivate) {
    const CString strText = LoadResourceString(nStringId);
    if (!strText.IsEmpty())
        SetTipText(&strText, bActivate);
}

void CIconButton::SetTipText(const CString* pText, BOOL bActivate) {
    if (!pText)
        return;
    EnsureTipCtrl();
    if (m_wndTip.GetToolCount() == 0) {
        CRect client;
        GetClientRect(&client);
        m_wndTip.AddTool(m_hWnd, *pText, client, kTipToolId);
    }
    m_wndTip.UpdateTipText(*pText, m_hWnd, kTipToolId);
    m_wndTip.Activate(bActivate);
}

BOOL CIconButton::PreTranslateMessage(MSG* pMsg) {
    EnsureTipCtrl();
    m_wndTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

// Colours

void CIconButton::ResetNormalBkColor(BOOL bRepaint) {
    ResetColor(m_crNormalBk, COLOR_BTNFACE, bRepaint);
}

void CIconButton::ResetNormalTextColor(BOOL bRepaint) {
    ResetColor(m_crNormalText, COLOR_BTNTEXT, bRepaint);
}

void CIconButton::ResetHotBkColor(BOOL bRepaint) {
    ResetColor(m_crHotBk, COLOR_BTNFACE, bRepaint);
}

void CIconButton::ResetHotTextColor(BOOL bRepaint) {
    ResetColor(m_crHotText, COLOR_BTNTEXT, bRepaint);
}

// Only a repaint flag of exactly 1 repaints.
void CIconButton::ResetColor(COLORREF& crColor, int nSysColor, BOOL bRepaint) {
    crColor = GetSysColor(nSysColor);
    if (bRepaint == 1)
        Invalidate(TRUE);
}

// Messages

// A quick second click presses the button again, so it gives a second click notification.
LRESULT CIconButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDBLCLK)
        message = WM_LBUTTONDOWN;
    return CButton::DefWindowProc(message, wParam, lParam);
}

// Every key and character, Tab, Enter and Escape included, stays with the focused button.
UINT CIconButton::OnGetDlgCode() {
    return static_cast<UINT>(Default()) | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}

BOOL CIconButton::OnSetCursor(HWND, UINT, UINT) {
    if (!m_hOverCursor)
        return static_cast<BOOL>(Default());
    ::SetCursor(m_hOverCursor);
    return TRUE;
}

// The button holds the capture while the pointer is over it, so it sees the move that leaves.
void CIconButton::OnMouseMove(UINT nFlags, CPoint point) {
    Default();
    const bool leftButtonDown = (nFlags & MK_LBUTTON) != 0;
    if (leftButtonDown && !m_bHot)
        return;
    if (!m_bFlatStyle)
        return;
    if (GetCapture() != m_hWnd && ::GetActiveWindow() && GetOwner()) {
        m_bHot = TRUE;
        TrackMouseLeave();
        SetCapture();
        Invalidate(TRUE);
        return;
    }
    ClientToScreen(&point);
    if (WindowFromPoint(point) == m_hWnd)
        return;
    if (m_bHot) {
        m_bHot = FALSE;
        Invalidate(TRUE);
    }
    if (!leftButtonDown)
        ReleaseCapture();
}

// Asks the platform to report the pointer leaving the button (WM_MOUSELEAVE), which it does
// however the pointer goes: under Wine a window holding the capture hears no move once the
// pointer has left every window of the program.
void CIconButton::TrackMouseLeave() {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
    TrackMouseEvent(&track);
}

// The leave notice ends the hover as a move outside the button does. A notice while the pointer
// is still over the button (the platform may report one when the capture changes) only asks
// for the next one.
void CIconButton::OnMouseLeave() {
    if (!m_bHot)
        return;
    POINT point;
    if (GetCursorPos(&point) && WindowFromPoint(point) == m_hWnd) {
        TrackMouseLeave();
        return;
    }
    m_bHot = FALSE;
    Invalidate(TRUE);
    const bool leftButtonDown = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
    if (!leftButtonDown && GetCapture() == m_hWnd)
        ReleaseCapture();
}

void CIconButton::OnKillFocus(HWND) {
    Default();
    if (m_bFlatStyle && m_bHot) {
        m_bHot = FALSE;
        Invalidate(TRUE);
    }
}

// The button stays hot: the next move over it captures again, and a move outside ends it.
void CIconButton::OnCaptureChanged(HWND) {
    if (m_bHot) {
        ReleaseCapture();
        Invalidate(TRUE);
    }
    Default();
}

// The button has no colours of its own: they follow the system's.
void CIconButton::OnSysColorChange() {
    Default();
    ResetNormalBkColor(FALSE);
    ResetNormalTextColor(FALSE);
    ResetHotBkColor(FALSE);
    ResetHotTextColor(FALSE);
    Invalidate(TRUE);
}

// Drawing

void CIconButton::DrawItem(DRAWITEMSTRUCT* pDrawItem) {
    CDCHandle dc(pDrawItem->hDC);
    const BOOL bPressed = (pDrawItem->itemState & ODS_SELECTED) != 0;
    const BOOL bFocused = (pDrawItem->itemState & ODS_FOCUS) != 0;
    const BOOL bDisabled = (pDrawItem->itemState & ODS_DISABLED) != 0;
    const CRect item(pDrawItem->rcItem);
    CRect work = item;

    if (!m_bFlatStyle && (bFocused || m_bDefaultButton)) {
        CBrush black(RGB(0, 0, 0));
        dc.FrameRect(work, black);
        work.DeflateRect(1, 1);
    }

    const COLORREF crBk = m_bHot || bPressed ? m_crHotBk : m_crNormalBk;
    if (m_bSeeThrough)
        PaintParentBackground(&dc);
    else
        dc.FillSolidRect(work, crBk);

    DrawEdges(dc, work, bPressed);

    const CString strCaption = m_bWithCaption ? GetWindowText() : CString();
    CRect caption = item;
    if (m_hIconHot)
        DrawIconPart(&dc, strCaption, item, caption, bPressed, bDisabled);
    if (!strCaption.IsEmpty())
        DrawCaption(dc, strCaption, caption, bPressed, bDisabled, crBk);

    if (bFocused && (!m_bFlatStyle || m_bFlatFocusRect)) {
        CRect focus = work;
        focus.DeflateRect(3, 3);
        dc.DrawFocusRect(focus);
    }
}

void CIconButton::DrawEdges(CDC& dc, const CRect& rect, BOOL bPressed) {
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (m_bFlatStyle) {
        if (!m_bEdges || (!bPressed && !m_bHot))
            return;
        // Sunken while pressed: shadow at the top and left; raised when hot: highlight there.
        const int nTopLeft = bPressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
        const int nBottomRight = bPressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW;
        DrawCorner(dc, nTopLeft, {l, b - 1}, {l, t}, {r, t});
        DrawCorner(dc, nBottomRight, {l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1});
        return;
    }
    if (bPressed) {
        CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
        dc.FrameRect(rect, shadow);
        return;
    }
    DrawCorner(dc, COLOR_BTNHIGHLIGHT, {l, b - 1}, {l, t}, {r, t});
    DrawCorner(dc, COLOR_3DLIGHT, {l + 1, b - 1}, {l + 1, t + 1}, {r, t + 1});
    DrawCorner(dc, COLOR_3DDKSHADOW, {l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1});
    DrawCorner(dc, COLOR_BTNSHADOW, {l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t});
}

void CIconButton::DrawCaption(CDC& dc, const CString& strCaption, CRect caption, BOOL bPressed,
                              BOOL bDisabled, COLORREF crBk) {
    if (bPressed)
        caption.OffsetRect(1, 1);
    dc.SetTextColor(m_bHot || bPressed ? m_crHotText : m_crNormalText);
    dc.SetBkColor(crBk);
    // Measured, then centred in the rectangle it had.
    const CRect area = caption;
    dc.DrawText(strCaption, -1, caption, DT_SINGLELINE | DT_CALCRECT);
    caption.OffsetRect((area.Width() - caption.Width()) / 2,
                       (area.Height() - caption.Height()) / 2);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawState(caption.TopLeft(), caption.Size(), strCaption, bDisabled ? DSS_DISABLED : 0, TRUE);
}

void CIconButton::DrawIconPart(CDC* pDC, const CString& strCaption, const RECT* pItem,
                               RECT* pCaption, BOOL bPressed, BOOL bDisabled) {
    CRect icon(*pItem);
    const int w = m_nIconWidth, h = m_nIconHeight;
    const bool centred = (m_nLayout == 0 || m_nLayout == 1) && strCaption.IsEmpty();
    if (centred) {
        icon.left += (icon.right - w - icon.left) / 2;
        icon.top += (icon.bottom - h - icon.top) / 2;
    } else if (m_nLayout == 0) {
        icon.left += 3;
        pCaption->left += w + 3;
        icon.top += (icon.bottom - h - icon.top) / 2;
    } else if (m_nLayout == 1) {
        icon.left += (icon.right - w - icon.left) / 2;
        pCaption->top += h;
    }
    if (bPressed)
        icon.OffsetRect(1, 1);
    HICON hIcon = m_bHot || bPressed ? m_hIconHot : m_hIconNormal;
    pDC->DrawState(icon.TopLeft(), icon.Size(), hIcon, bDisabled ? DSS_DISABLED : 0);
}

// The parent's pixels behind the button, copied from the screen on the first paint and reused.
void CIconButton::PaintParentBackground(CDC* pDC) {
    CClientDC parent(GetParent());
    CRect client;
    GetClientRect(&client);
    CRect inParent;
    GetWindowRect(&inParent);
    ::MapWindowPoints(nullptr, GetParent(), reinterpret_cast<POINT*>(&inParent), 2);
    const int w = client.Width(), h = client.Height();
    if (!m_dcParentCopy.GetSafeHdc()) {
        m_dcParentCopy.CreateCompatibleDC(&parent);
        m_bmpParentCopy.CreateCompatibleBitmap(parent, w, h);
        m_keepParentCopy = m_dcParentCopy.Select(m_bmpParentCopy);
        m_dcParentCopy.BitBlt(0, 0, w, h, parent, inParent.left, inParent.top, SRCCOPY);
    }
    pDC->BitBlt(0, 0, w, h, m_dcParentCopy, 0, 0, SRCCOPY);
}
