/*
 * Draws through a pair of device context handles: output goes to m_hDC, text is measured on
 * m_hAttribDC, and colours and background mode are set on both when they differ. The base
 * destructor deletes the handle it still holds. The paint, client and window contexts therefore
 * detach theirs in their own destructors, which run first, and give it back with EndPaint or
 * ReleaseDC.
 */
#include "framework/Gdi.h"

CDC::~CDC() {
    DeleteDC();
}

// Returns FALSE for a null handle or while one is already held, leaving the current handle in
// place.
BOOL CDC::Attach(HDC hDC) {
    if (m_hDC || !hDC)
        return FALSE;
    SetHandles(hDC, hDC, FALSE);
    return TRUE;
}

HDC CDC::Detach() {
    HDC hDC = m_hDC;
    SetHandles(nullptr, nullptr, FALSE);
    return hDC;
}

BOOL CDC::CreateCompatibleDC(const CDC* pDC) {
    return Attach(::CreateCompatibleDC(pDC ? pDC->GetSafeHdc() : nullptr));
}

BOOL CDC::DeleteDC() {
    // Detach clears the members before the deletion, so a second call finds nothing and returns
    // FALSE.
    return m_hDC ? ::DeleteDC(Detach()) : FALSE;
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
    if (m_hAttribDC && m_hAttribDC != m_hDC)
        ::SetTextColor(m_hAttribDC, crColor);
    return ::SetTextColor(m_hDC, crColor);
}

COLORREF CDC::SetBkColor(COLORREF crColor) {
    if (m_hAttribDC && m_hAttribDC != m_hDC)
        ::SetBkColor(m_hAttribDC, crColor);
    return ::SetBkColor(m_hDC, crColor);
}

int CDC::SetBkMode(int nBkMode) {
    if (m_hAttribDC && m_hAttribDC != m_hDC)
        ::SetBkMode(m_hAttribDC, nBkMode);
    return ::SetBkMode(m_hDC, nBkMode);
}

CPoint CDC::SetWindowOrg(int x, int y) {
    // Stays (0, 0) if the call below fails.
    POINT previous{};
    ::SetWindowOrgEx(m_hDC, x, y, &previous);
    return previous;
}

CPoint CDC::MoveTo(int x, int y) {
    POINT previous{};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

// An opaque empty text output fills with the background colour and needs no brush; the
// background colour is put back afterwards.
void CDC::FillSolidRect(const RECT& rect, COLORREF crColor) {
    const COLORREF crPrevious = ::SetBkColor(m_hDC, crColor);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, crPrevious);
}

// For (0, 0, 10, 10) the top row covers x 0 to 8 and the left column y 0 to 8, while the right
// column and bottom row run the full 10 pixels. The top right and bottom left corners thus take
// crBottomRight.
void CDC::Draw3dRect(const RECT& rect, COLORREF crTopLeft, COLORREF crBottomRight) {
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    FillSolidRect(CRect(l, t, r - 1, t + 1), crTopLeft);
    FillSolidRect(CRect(l, t, l + 1, b - 1), crTopLeft);
    FillSolidRect(CRect(r - 1, t, r, b), crBottomRight);
    FillSolidRect(CRect(l, b - 1, r, b), crBottomRight);
}

CSize CDC::GetTextExtent(const char* pszText, int nCount) const {
    SIZE size{};
    ::GetTextExtentPoint32A(m_hAttribDC, pszText, nCount, &size);
    return size;
}

BOOL CDC::DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, HBRUSH hBrush) {
    return ::DrawStateA(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(hIcon), 0, pt.x, pt.y,
                        size.cx, size.cy, nFlags | DST_ICON);
}

// A zero nTextLen makes DrawStateA take the text as NUL-terminated and measure it.
BOOL CDC::DrawState(CPoint pt, CSize size, const char* pszText, UINT nFlags, BOOL bPrefixText,
                    int nTextLen, HBRUSH hBrush) {
    const UINT type = bPrefixText ? DST_PREFIXTEXT : DST_TEXT;
    return ::DrawStateA(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(pszText), nTextLen, pt.x,
                        pt.y, size.cx, size.cy, nFlags | type);
}

CPaintDC::CPaintDC(HWND hWnd) : m_hWnd(hWnd) {
    HDC hDC = ::BeginPaint(hWnd, &m_ps);
    SetHandles(hDC, hDC, FALSE);
}

CPaintDC::~CPaintDC() {
    // EndPaint needs only m_ps, so the base can be emptied before it.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(HWND hWnd) : m_hWnd(hWnd) {
    Attach(::GetDC(hWnd));
}

CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(HWND hWnd) : m_hWnd(hWnd) {
    Attach(::GetWindowDC(hWnd));
}

// ReleaseDC also serves handles from GetWindowDC, which cover the frame as well as the client
// area.
CWindowDC::~CWindowDC() {
    ::ReleaseDC(m_hWnd, Detach());
}
