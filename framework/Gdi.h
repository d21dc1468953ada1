#pragma once

// The drawing layer: geometry, owning GDI objects, device contexts and scoped selection.
//
//     CPaintDC dc(m_hWnd);
//     CPen pen(PS_SOLID, 1, crShadow);
//     CSelection keepPen = dc.Select(pen);  // the previous pen goes back when keepPen ends
//     dc.MoveTo(0, 0);
//     dc.LineTo(10, 0);
//
// Objects are declared before the selections that use them, so on every path a selection ends
// (putting the previous object back) before its object is deleted.

#include <windows.h>

#include <utility>

// Geometry

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int nX, int nY) : POINT{nX, nY} {}
    CPoint(const POINT& pt) : POINT(pt) {}

    CPoint operator+(const POINT& pt) const { return CPoint(x + pt.x, y + pt.y); }
    CPoint operator-(const POINT& pt) const { return CPoint(x - pt.x, y - pt.y); }
    bool operator==(const POINT& pt) const { return x == pt.x && y == pt.y; }
    bool operator!=(const POINT& pt) const { return !(*this == pt); }
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int nCx, int nCy) : SIZE{nCx, nCy} {}
    CSize(const SIZE& size) : SIZE(size) {}

    bool operator==(const SIZE& size) const { return cx == size.cx && cy == size.cy; }
    bool operator!=(const SIZE& size) const { return !(*this == size); }
};

// A rectangle whose right and bottom edges lie outside it, as everywhere in Windows.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rect) : RECT(rect) {}
    CRect(const POINT& topLeft, const SIZE& size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

    // Attributes
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }
    bool PtInRect(const POINT& pt) const { return ::PtInRect(this, pt) != FALSE; }
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }

    // Operations
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(const POINT& pt) { ::OffsetRect(this, pt.x, pt.y); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }

    bool operator==(const RECT& rect) const { return ::EqualRect(this, &rect) != FALSE; }
    bool operator!=(const RECT& rect) const { return !(*this == rect); }
};

// GDI objects: each owns its handle, deletes it when it ends, and can be moved, not copied.

template <class Handle> class CGdiObject {
public:
    CGdiObject() = default;
    explicit CGdiObject(Handle hObject) : m_hObject(hObject) {}
    ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& other) noexcept : m_hObject(other.Detach()) {}
    CGdiObject& operator=(CGdiObject&& other) noexcept {
        Attach(other.Detach());
        return *this;
    }

    Handle GetSafeHandle() const { return m_hObject; }
    operator Handle() const { return m_hObject; }

    // Takes ownership of hObject, deleting the object held so far.
    BOOL Attach(Handle hObject) {
        DeleteObject();
        m_hObject = hObject;
        return hObject != nullptr;
    }
    Handle Detach() { return std::exchange(m_hObject, nullptr); }
    BOOL DeleteObject() { return m_hObject ? ::DeleteObject(Detach()) : FALSE; }

private:
    Handle m_hObject = nullptr;
};

class CPen : public CGdiObject<HPEN> {
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
        return Attach(::CreatePen(nPenStyle, nWidth, crColor));
    }
};

class CBrush : public CGdiObject<HBRUSH> {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
};

class CFont : public CGdiObject<HFONT> {
public:
    BOOL CreateFontIndirect(const LOGFONTA* pLogFont) {
        return Attach(::CreateFontIndirectA(pLogFont));
    }
    int GetLogFont(LOGFONTA* pLogFont) const {
        return ::GetObjectA(GetSafeHandle(), sizeof(LOGFONTA), pLogFont);
    }
};

class CBitmap : public CGdiObject<HBITMAP> {
public:
    BOOL CreateCompatibleBitmap(HDC hDC, int nWidth, int nHeight) {
        return Attach(::CreateCompatibleBitmap(hDC, nWidth, nHeight));
    }
    int GetBitmap(BITMAP* pBitmap) const {
        return ::GetObjectA(GetSafeHandle(), sizeof(BITMAP), pBitmap);
    }
};

// One object selected into a device context for the selection's lifetime: when it ends, the
// object that was selected before goes back. Move-only; an empty selection puts nothing back.
class [[nodiscard]] CSelection {
public:
    CSelection() = default;
    CSelection(HDC hDC, HGDIOBJ hObject)
        : m_hDC(hDC), m_hPrevious(hDC && hObject ? ::SelectObject(hDC, hObject) : nullptr) {
        if (!m_hPrevious)
            m_hDC = nullptr;
    }
    ~CSelection() { Restore(); }
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;
    CSelection(CSelection&& other) noexcept
        : m_hDC(std::exchange(other.m_hDC, nullptr)),
          m_hPrevious(std::exchange(other.m_hPrevious, nullptr)) {}
    CSelection& operator=(CSelection&& other) noexcept {
        Restore();
        m_hDC = std::exchange(other.m_hDC, nullptr);
        m_hPrevious = std::exchange(other.m_hPrevious, nullptr);
        return *this;
    }

    // The object that was selected before, which goes back when the selection ends.
    HGDIOBJ GetPrevious() const { return m_hPrevious; }
    // Puts the previous object back now.
    void Restore() {
        if (m_hDC)
            ::SelectObject(std::exchange(m_hDC, nullptr), m_hPrevious);
        m_hPrevious = nullptr;
    }

private:
    HDC m_hDC = nullptr;
    HGDIOBJ m_hPrevious = nullptr;
};

// A device context. Output goes to the output handle; text is measured on the attribute
// handle, which differs from it only for printing. A handle the object attaches (or a memory DC
// it creates) is deleted when the object ends; the window DCs below release theirs instead.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Attributes
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    HDC GetAttribHdc() const { return m_hAttribDC; }
    BOOL IsPrinting() const { return m_bPrinting; }

    // Owning the handle
    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL CreateCompatibleDC(const CDC* pDC);
    BOOL DeleteDC();

    // Selection
    template <class Handle> CSelection Select(const CGdiObject<Handle>& object) {
        return CSelection(m_hDC, object.GetSafeHandle());
    }
    // An object the context does not own, such as a window's font.
    CSelection Select(HGDIOBJ hObject) { return CSelection(m_hDC, hObject); }
    CSelection SelectStockObject(int nIndex) { return Select(::GetStockObject(nIndex)); }
    HPEN GetCurrentPen() const { return static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN)); }

    // Colours and modes
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);
    CPoint SetWindowOrg(int x, int y);
    int GetClipBox(RECT* pRect) const { return ::GetClipBox(m_hDC, pRect); }

    // Drawing
    void FillSolidRect(const RECT& rect, COLORREF crColor);
    void FillRect(const RECT& rect, HBRUSH hBrush) { ::FillRect(m_hDC, &rect, hBrush); }
    void FrameRect(const RECT& rect, HBRUSH hBrush) { ::FrameRect(m_hDC, &rect, hBrush); }
    void InvertRect(const RECT& rect) { ::InvertRect(m_hDC, &rect); }
    void DrawFocusRect(const RECT& rect) { ::DrawFocusRect(m_hDC, &rect); }
    // A one-pixel frame inside rect: the top and left edges in crTopLeft, the right and bottom
    // edges in crBottomRight.
    void Draw3dRect(const RECT& rect, COLORREF crTopLeft, COLORREF crBottomRight);
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Polyline(const POINT* pPoints, int nCount) { return ::Polyline(m_hDC, pPoints, nCount); }
    BOOL Polygon(const POINT* pPoints, int nCount) { return ::Polygon(m_hDC, pPoints, nCount); }
    int DrawText(const char* pszText, int nCount, RECT* pRect, UINT nFormat) {
        return ::DrawTextA(m_hDC, pszText, nCount, pRect, nFormat);
    }
    CSize GetTextExtent(const char* pszText, int nCount) const;
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, HDC hSrcDC, int xSrc, int ySrc,
                DWORD dwRop) {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, hSrcDC, xSrc, ySrc, dwRop);
    }
    BOOL DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, HBRUSH hBrush = nullptr);
    // Text with DST_TEXT, or with DST_PREFIXTEXT when bPrefixText is set (an ampersand
    // underlines the next character).
    BOOL DrawState(CPoint pt, CSize size, const char* pszText, UINT nFlags, BOOL bPrefixText,
                   int nTextLen = 0, HBRUSH hBrush = nullptr);

protected:
    // For contexts that borrow another's handles and give them up without deleting them.
    void SetHandles(HDC hDC, HDC hAttribDC, BOOL bPrinting) {
        m_hDC = hDC;
        m_hAttribDC = hAttribDC;
        m_bPrinting = bPrinting;
    }

private:
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    BOOL m_bPrinting = FALSE;
};

// A context on a handle someone else owns, such as the one a DRAWITEMSTRUCT carries: nothing
// is deleted or released when it ends.
class CDCHandle : public CDC {
public:
    explicit CDCHandle(HDC hDC) { SetHandles(hDC, hDC, FALSE); }
    ~CDCHandle() override { SetHandles(nullptr, nullptr, FALSE); }
};

// The device context of one WM_PAINT: BeginPaint on construction, EndPaint on destruction.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(HWND hWnd);
    ~CPaintDC() override;

    const PAINTSTRUCT& GetPaintStruct() const { return m_ps; }

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps{};
};

// The client area's (CClientDC) or the whole window's (CWindowDC) context, released at the end.
class CClientDC : public CDC {
public:
    explicit CClientDC(HWND hWnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(HWND hWnd);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};
