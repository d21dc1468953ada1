#pragma once

#include "framework/Gdi.h"
#include "framework/HeaderCtrl.h"
#include "framework/Object.h"

class CHeaderDragWnd;

// The result list's column header, painted flat in the system button colours: each item's
// image, label and bitmap, a small engraved sort arrow on the sorted column, the pressed item
// inverted, and a red drop marker on a divider while a column is dragged. Item storage, layout,
// hit testing, clicks and divider tracking stay with the platform header; the column drag is
// the header's own: the parent hears HDN_BEGINDRAG and HDN_ENDDRAG and may veto either.
class CFlatHeaderCtrl : public CHeaderCtrl {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CFlatHeaderCtrl); }

    // Attaches to a header window by subclassing; makes no window itself.
    CFlatHeaderCtrl();
    ~CFlatHeaderCtrl() override;

    // Operations
    // Shows the arrow on item nItem (-1 or a number naming no item: no arrow) and repaints.
    void SetSortArrow(int nItem, BOOL bAscending);
    // The item that shows the arrow, -1 when none; its direction goes to *pbAscending.
    int GetSortArrow(BOOL* pbAscending) const;

    // Paints the whole control into pDC.
    void PaintHeader(CDC* pDC);

    // Overrides
    // Owner-drawn items show only the face colour and their separator.
    void DrawItem(DRAWITEMSTRUCT* pDrawItemStruct) override;
    // One item's content inside rect, which the caller has narrowed by the gap on both sides;
    // the font and the text colours are set. item carries the width, text, format, bitmap and
    // image.
    virtual void PaintItem(CDC* pDC, CRect rect, HDITEMA item, BOOL bSortArrow, BOOL bAscending);

    // The parts of an item, each at the left or the right end of rect; each returns the width
    // it used, 0 when it drew nothing.
    int PaintImage(CDC* pDC, CRect rect, HDITEMA item, BOOL bRight);
    int PaintBitmap(CDC* pDC, CRect rect, HDITEMA item, HBITMAP hBitmap, const BITMAP* pInfo,
                    BOOL bRight);
    int PaintLabel(CDC* pDC, CRect rect, HDITEMA item);
    int PaintSortArrow(CDC* pDC, CRect rect, BOOL bAscending, BOOL bRight);

protected:
    const MessageMap* GetMessageMap() const override;

    void OnPaint();
    BOOL OnEraseBkgnd(HDC hDC);
    void OnSysColorChange();
    int OnSetHotDivider(BOOL bPosition, DWORD dwInput);
    LRESULT OnNcHitTest(CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnCaptureChanged(HWND hWndGaining);

private:
    void ReadSysColors();
    // The drop divider for a client point: the display position of the item under it, plus 1
    // right of the item's middle; -1 over no item.
    int DividerAt(CPoint point) const;
    int OrderOf(int nItem) const;
    void InvalidateItem(int nItem);
    void DrawDropMarker(CDC* pDC, int nCount, const CRect& rcClient);
    // The steps of an item drag.
    void BeginItemDrag();
    void FollowItemDrag(CPoint point);
    void EndItemDrag(BOOL bDrop);
    // Sends HDN_BEGINDRAG or HDN_ENDDRAG about the pressed item; the parent's reply, 0 without
    // a parent.
    LRESULT NotifyParent(UINT nCode);
    // Moves the pressed item from its display position to the drop divider.
    void Reorder();
    // What a left-button release does before the platform's own processing.
    void EndPress(UINT nFlags, CPoint point, BOOL bDrop);

    int m_nGap = 6;
    int m_cxArrow = 8;
    int m_cyArrow = 8;
    int m_nHitItem = -1;
    int m_nHitOrder = -1;
    HDHITTESTINFO m_hitInfo{};
    HDITEMA m_pressedItem{};
    char m_szPressedText[80] = {};
    BOOL m_bTracking = FALSE;
    int m_nDropDivider = -1;
    COLORREF m_crDropMarker = RGB(255, 0, 0);
    BOOL m_bDraggingItem = FALSE;
    CHeaderDragWnd* m_pDragWindow = nullptr;
    UINT m_nMouseFlags = 0;
    CPoint m_ptMouse;
    BOOL m_bAscending = FALSE;
    int m_nSortItem = -1;
    COLORREF m_crBtnHighlight = 0;
    COLORREF m_crBtnShadow = 0;
    COLORREF m_crBtnFace = 0;
    COLORREF m_crBtnText = 0;

    // The drag image shows the pressed item in the header's colours, font and layout.
    friend class CHeaderDragWnd;
};
