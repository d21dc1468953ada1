#include "controls/FlatHeaderCtrl.h"

#include "controls/HeaderDragWnd.h"
#include "controls/OffscreenDC.h"
#include "framework/Exception.h"

#include <algorithm>
#include <memory>
#include <new>

const CRuntimeClass CFlatHeaderCtrl::s_runtimeClass{
    "CFlatHeaderCtrl", &CreateObjectOf<CFlatHeaderCtrl>, RUNTIME_CLASS(CObject)};

namespace {

// The attributes an item is painted from; HDI_ORDER is added for the pressed item.
constexpr UINT kPaintMask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE;

// Reads item nItem with mask into item, its text into szText (cut to 79 characters).
void ReadItem(const CHeaderCtrl& header, int nItem, UINT mask, HDITEMA& item, char (&szText)[80]) {
    szText[0] = '\0';
    item = HDITEMA{};
    item.mask = mask;
    item.pszText = szText;
    item.cchTextMax = sizeof(szText);
    header.GetItem(nItem, &item);
    szText[sizeof(szText) - 1] = '\0';
    item.pszText = szText;
}

} // namespace

const MessageMap* CFlatHeaderCtrl::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnMessage<WM_PAINT, &CFlatHeaderCtrl::OnPaint>(),
        OnMessage<WM_ERASEBKGND, &CFlatHeaderCtrl::OnEraseBkgnd>(),
        OnMessage<WM_SYSCOLORCHANGE, &CFlatHeaderCtrl::OnSysColorChange>(),
        OnMessage<HDM_SETHOTDIVIDER, &CFlatHeaderCtrl::OnSetHotDivider>(),
        OnMessage<WM_NCHITTEST, &CFlatHeaderCtrl::OnNcHitTest>(),
        OnMessage<WM_LBUTTONDOWN, &CFlatHeaderCtrl::OnLButtonDown>(),
        OnMessage<WM_MOUSEMOVE, &CFlatHeaderCtrl::OnMouseMove>(),
        OnMessage<WM_LBUTTONUP, &CFlatHeaderCtrl::OnLButtonUp>(),
        OnMessage<WM_CAPTURECHANGED, &CFlatHeaderCtrl::OnCaptureChanged>(),
    };
    static const MessageMap map(entries, CHeaderCtrl::GetMessageMap());
    return &map;
}

CFlatHeaderCtrl::CFlatHeaderCtrl() {
    ReadSysColors();
}

CFlatHeaderCtrl::~CFlatHeaderCtrl() {
    if (m_pDragWindow) {
        // The window's destruction deletes its object.
        m_pDragWindow->DestroyWindow();
        m_pDragWindow = nullptr;
    }
}

void CFlatHeaderCtrl::ReadSysColors() {
    m_crBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_crBtnShadow = GetSysColor(COLOR_BTNSHADOW);
    m_crBtnFace = GetSysColor(COLOR_BTNFACE);
    m_crBtnText = GetSysColor(COLOR_BTNTEXT);
}

void CFlatHeaderCtrl::SetSortArrow(int nItem, BOOL bAscending) {
    m_bAscending = bAscending;
    m_nSortItem = nItem;
    Invalidate(TRUE);
}

int CFlatHeaderCtrl::GetSortArrow(BOOL* pbAscending) const {
    if (pbAscending)
        *pbAscending = m_bAscending;
    return m_nSortItem;
}

// Painting

void CFlatHeaderCtrl::OnPaint() {
    CPaintDC dc(m_hWnd);
    COffscreenDC offscreen(&dc);
    PaintHeader(&offscreen);
}

BOOL CFlatHeaderCtrl::OnEraseBkgnd(HDC) {
    return TRUE;
}

void CFlatHeaderCtrl::OnSysColorChange() {
    Default();
    ReadSysColors();
}

void CFlatHeaderCtrl::DrawItem(DRAWITEMSTRUCT*) {}

void CFlatHeaderCtrl::PaintHeader(CDC* pDC) {
    CRect rcClip;
    if (pDC->GetClipBox(&rcClip) == ERROR)
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    pDC->FillSolidRect(rcClip, m_crBtnFace);
    const int nCount = GetItemCount();

    CPen penHighlight(PS_SOLID, 1, m_crBtnHighlight);
    CPen penShadow(PS_SOLID, 1, m_crBtnShadow);
    // Every pen selected below goes back to this one; the font goes back at the end.
    CSelection keepPen = pDC->Select(pDC->GetCurrentPen());
    CSelection keepFont = pDC->Select(GetFont());
    pDC->SetBkColor(m_crBtnFace);
    pDC->SetTextColor(m_crBtnText);

    int nTotalWidth = 0;
    for (int nOrder = 0; nOrder < nCount; ++nOrder) {
        const int nIndex = OrderToIndex(nOrder);
        HDITEMA item;
        char szText[80];
        ReadItem(*this, nIndex, kPaintMask, item, szText);
        CRect rcItem;
        GetItemRect(nIndex, &rcItem);
        nTotalWidth += item.cxy;
        if (rcItem.right < rcClip.left || rcItem.left > rcClip.right)
            continue;

        if (item.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_HEADER;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
            dis.itemID = static_cast<UINT>(nIndex);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = m_hWnd;
            dis.hDC = pDC->GetSafeHdc();
            dis.rcItem = rcItem;
            DrawItem(&dis);
        } else {
            CRect rcContent = rcItem;
            rcContent.DeflateRect(m_nGap, 0);
            PaintItem(pDC, rcContent, item, nIndex == m_nSortItem, m_bAscending);
        }
        if ((m_nMouseFlags & MK_LBUTTON) && nIndex == m_nHitItem &&
            (m_hitInfo.flags & HHT_ONHEADER))
            pDC->InvertRect(rcItem);

        if (nOrder < nCount - 1) {
            // Dark in the item's last column, light in the next item's first.
            {
                CSelection pen = pDC->Select(penShadow);
                pDC->MoveTo(rcItem.right - 1, rcItem.top + 2);
                pDC->LineTo(rcItem.right - 1, rcItem.bottom - 2);
            }
            CSelection pen = pDC->Select(penHighlight);
            pDC->MoveTo(rcItem.right, rcItem.top + 2);
            pDC->LineTo(rcItem.right, rcItem.bottom - 2);
        }
    }

    // The frame's right edge is the first column after the last item.
    if (nTotalWidth > 0)
        pDC->Draw3dRect(
            CRect(rcClient.left, rcClient.top, rcClient.left + nTotalWidth + 1, rcClient.bottom),
            m_crBtnHighlight, m_crBtnShadow);
    if (m_nDropDivider >= 0 && nCount > 0)
        DrawDropMarker(pDC, nCount, rcClient);
}

void CFlatHeaderCtrl::DrawDropMarker(CDC* pDC, int nCount, const CRect& rcClient) {
    CRect rcItem;
    int x;
    if (m_nDropDivider < nCount) {
        GetItemRect(OrderToIndex(m_nDropDivider), &rcItem);
        x = rcItem.left - 1;
    } else {
        GetItemRect(OrderToIndex(nCount - 1), &rcItem);
        x = rcItem.right;
    }
    const int b = rcClient.bottom;
    CPen pen(PS_SOLID, 1, m_crDropMarker);
    CBrush brush(m_crDropMarker);
    CSelection keepPen = pDC->Select(pen);
    CSelection keepBrush = pDC->Select(brush);
    const POINT standing[] = {{x - 4, b - 1}, {x, b - 5}, {x + 4, b - 1}};
    const POINT hanging[] = {{x - 4, 0}, {x, 4}, {x + 4, 0}};
    pDC->Polygon(standing, 3);
    pDC->Polygon(hanging, 3);
}

void CFlatHeaderCtrl::PaintItem(CDC* pDC, CRect rect, HDITEMA item, BOOL bSortArrow,
                                BOOL bAscending) {
    const int g = m_nGap, a = m_cxArrow;
    HBITMAP hBitmap = (item.fmt & HDF_BITMAP) ? item.hbm : nullptr;
    BITMAP bitmapInfo{};
    if (hBitmap && !GetObjectA(hBitmap, sizeof(bitmapInfo), &bitmapInfo))
        hBitmap = nullptr;
    int w;
    switch (item.fmt & HDF_JUSTIFYMASK) {
    case HDF_LEFT:
        // Image, label, the arrow right behind the label; the bitmap at the right end.
        if ((w = PaintImage(pDC, rect, item, FALSE)) != 0)
            rect.left += w + g;
        if (bSortArrow)
            rect.right -= a + g;
        if ((w = PaintLabel(pDC, rect, item)) != 0)
            rect.left += w + g;
        if (bSortArrow) {
            rect.right += a + g;
            rect.left += PaintSortArrow(pDC, rect, bAscending, FALSE) + g;
        }
        PaintBitmap(pDC, rect, item, hBitmap, &bitmapInfo, TRUE);
        break;
    case HDF_RIGHT:
        if (!(item.fmt & HDF_BITMAP_ON_RIGHT) &&
            (w = PaintBitmap(pDC, rect, item, hBitmap, &bitmapInfo, FALSE)) != 0)
            rect.left += w + g;
        if ((w = PaintImage(pDC, rect, item, FALSE)) != 0)
            rect.left += w + g;
        if (item.fmt & HDF_BITMAP_ON_RIGHT) {
            // A bitmap at the right end only where it fits together with the arrow's room.
            if (bSortArrow)
                rect.left += a + g;
            if ((w = PaintBitmap(pDC, rect, item, hBitmap, &bitmapInfo, TRUE)) != 0)
                rect.right -= w + g;
            if (bSortArrow)
                rect.left -= a + g;
        }
        if (bSortArrow)
            rect.right -= PaintSortArrow(pDC, rect, bAscending, TRUE) + 2 * g;
        PaintLabel(pDC, rect, item);
        break;
    case HDF_CENTER:
        if ((w = PaintImage(pDC, rect, item, FALSE)) != 0)
            rect.left += w + g;
        if (bSortArrow)
            rect.left += a + g;
        if ((w = PaintBitmap(pDC, rect, item, hBitmap, &bitmapInfo, TRUE)) != 0)
            rect.right -= w + g;
        if (bSortArrow) {
            rect.left -= a + g;
            rect.right -= PaintSortArrow(pDC, rect, bAscending, TRUE) + 2 * g;
        }
        PaintLabel(pDC, rect, item);
        break;
    default: // the fourth justification value draws nothing
        break;
    }
}

int CFlatHeaderCtrl::PaintImage(CDC* pDC, CRect rect, HDITEMA item, BOOL bRight) {
    HIMAGELIST hImageList = GetImageList();
    IMAGEINFO info{};
    if (!(item.fmt & HDF_IMAGE) || !hImageList ||
        !ImageList_GetImageInfo(hImageList, item.iImage, &info))
        return 0;
    const int cx = info.rcImage.right - info.rcImage.left;
    const int cy = info.rcImage.bottom - info.rcImage.top;
    if (rect.Width() > 0 && rect.Width() >= cx) {
        const int x = bRight ? rect.right - cx : rect.left;
        const int y = (rect.top + rect.bottom) / 2 - (cy >> 1);
        ImageList_Draw(hImageList, item.iImage, *pDC, x, y, ILD_NORMAL);
    }
    return cx;
}

int CFlatHeaderCtrl::PaintBitmap(CDC* pDC, CRect rect, HDITEMA, HBITMAP hBitmap,
                                 const BITMAP* pInfo, BOOL bRight) {
    if (!hBitmap || rect.Width() <= 0 || rect.Width() < pInfo->bmWidth)
        return 0;
    const int x = bRight ? rect.right - pInfo->bmWidth : rect.left;
    const int y = (rect.top + rect.bottom) / 2 - (pInfo->bmHeight >> 1);
    CDC memoryDC;
    if (!memoryDC.CreateCompatibleDC(pDC))
        return 0;
    CSelection keepBitmap = memoryDC.Select(hBitmap);
    if (!pDC->BitBlt(x, y, pInfo->bmWidth, pInfo->bmHeight, memoryDC, 0, 0, SRCCOPY))
        return 0;
    return pInfo->bmWidth;
}

int CFlatHeaderCtrl::PaintLabel(CDC* pDC, CRect rect, HDITEMA item) {
    if (rect.Width() <= 0 || !(item.mask & HDI_TEXT) || !(item.fmt & HDF_STRING) || !item.pszText)
        return 0;
    const CSize size = pDC->GetTextExtent(item.pszText, lstrlenA(item.pszText));
    UINT nFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    switch (item.fmt & HDF_JUSTIFYMASK) {
    case HDF_LEFT:
        nFormat |= DT_LEFT;
        break;
    case HDF_RIGHT:
        nFormat |= DT_RIGHT;
        break;
    case HDF_CENTER:
        nFormat |= DT_CENTER;
        break;
    default: // measured, not drawn
        nFormat = 0;
        break;
    }
    if (nFormat)
        pDC->DrawText(item.pszText, -1, &rect, nFormat);
    const int nWidth = std::min<int>(size.cx, rect.Width());
    return nWidth > 0 ? nWidth : 0;
}

// An outlined triangle, light on the right and dark on the left: ascending it stands on a light
// base, descending it hangs from a dark top line.
int CFlatHeaderCtrl::PaintSortArrow(CDC* pDC, CRect rect, BOOL bAscending, BOOL bRight) {
    if (rect.Width() <= 0 || rect.Width() < m_cxArrow)
        return 0;
    const int cx = m_cxArrow, cy = m_cyArrow, h = (cx - 1) >> 1;
    // An arithmetic shift, so a header lower than the arrow still centres it downwards.
    const int y0 = rect.top + ((rect.bottom - cy - rect.top - 1) >> 1);
    const int x0 = bRight ? rect.right - cx : rect.left;
    CPen penLight(PS_SOLID, 1, m_crBtnHighlight);
    CPen penDark(PS_SOLID, 1, m_crBtnShadow);
    CSelection keepPen = pDC->Select(penLight);
    if (bAscending) {
        pDC->MoveTo(x0 + h + 1, y0);
        pDC->LineTo(x0 + cx - 1, y0 + cy - 1);
        pDC->LineTo(x0, y0 + cy - 1);
        CSelection dark = pDC->Select(penDark);
        pDC->MoveTo(x0 + h, y0);
        pDC->LineTo(x0, y0 + cy - 1);
    } else {
        pDC->MoveTo(x0 + h + 1, y0 + cy - 1);
        pDC->LineTo(x0 + cx - 1, y0);
        CSelection dark = pDC->Select(penDark);
        pDC->MoveTo(x0 + h, y0 + cy - 1);
        pDC->LineTo(x0, y0);
        pDC->LineTo(x0 + cx, y0);
    }
    return cx;
}

// The drop marker

int CFlatHeaderCtrl::OnSetHotDivider(BOOL bPosition, DWORD dwInput) {
    int nDivider = static_cast<int>(dwInput);
    if (bPosition) {
        // Each coordinate is an unsigned 16-bit value here, as the message defines it.
        CPoint point(LOWORD(dwInput), HIWORD(dwInput));
        ScreenToClient(&point);
        nDivider = DividerAt(point);
    }
    m_nDropDivider = nDivider;
    Invalidate(TRUE);
    return nDivider;
}

int CFlatHeaderCtrl::DividerAt(CPoint point) const {
    HDHITTESTINFO info{};
    info.pt = point;
    const int nItem = HitTest(&info);
    if (nItem < 0)
        return -1;
    CRect rcItem;
    GetItemRect(nItem, &rcItem);
    return OrderOf(nItem) + (point.x > (rcItem.left + rcItem.right) / 2 ? 1 : 0);
}

int CFlatHeaderCtrl::OrderOf(int nItem) const {
    HDITEMA item{};
    item.mask = HDI_ORDER;
    GetItem(nItem, &item);
    return item.iOrder;
}

void CFlatHeaderCtrl::InvalidateItem(int nItem) {
    CRect rcItem;
    GetItemRect(nItem, &rcItem);
    InvalidateRect(&rcItem, TRUE);
}

// Mouse handling. The platform sends no hit test while a window holds the capture, so during a
// press, a divider track or a drag the hit members keep the values of the press point.

LRESULT CFlatHeaderCtrl::OnNcHitTest(CPoint point) {
    m_hitInfo.pt = point;
    ScreenToClient(&m_hitInfo.pt);
    m_nHitItem = HitTest(&m_hitInfo);
    if (m_nHitItem >= 0)
        m_nHitOrder = OrderOf(m_nHitItem);
    return Default();
}

void CFlatHeaderCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    m_nMouseFlags = nFlags;
    m_ptMouse = point;
    if (m_nHitItem >= 0) {
        ReadItem(*this, m_nHitItem, kPaintMask | HDI_ORDER, m_pressedItem, m_szPressedText);
        if (m_hitInfo.flags & HHT_ONHEADER)
            InvalidateItem(m_nHitItem); // painted pressed
        if (m_hitInfo.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))
            m_bTracking = TRUE;
    }
    Default(); // the platform takes the capture and tracks the press or the divider
}

void CFlatHeaderCtrl::OnMouseMove(UINT, CPoint point) {
    // The platform sees the moves only while it tracks a divider.
    if (!(m_nMouseFlags & MK_LBUTTON) || m_nHitItem < 0)
        return;
    if (m_bTracking) {
        Default();
        return;
    }
    if (!(m_hitInfo.flags & HHT_ONHEADER))
        return;
    if (m_bDraggingItem) {
        FollowItemDrag(point);
        return;
    }
    if (!(GetStyle() & HDS_DRAGDROP))
        return;
    const int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
    const CRect rcDrag(m_ptMouse.x - cx, m_ptMouse.y - cy, m_ptMouse.x + cx, m_ptMouse.y + cy);
    if (rcDrag.PtInRect(point))
        return;
    BeginItemDrag();
}

void CFlatHeaderCtrl::BeginItemDrag() {
    if (NotifyParent(HDN_BEGINDRAG) == 0) {
        // Made hidden over the item; shown centred on the pointer at the next move.
        try {
            auto pDragWindow = std::make_unique<CHeaderDragWnd>();
            CRect rcItem;
            GetItemRect(m_nHitItem, &rcItem);
            ClientToScreen(&rcItem);
            // Without its window the drag goes on without an image.
            if (pDragWindow->Create(rcItem, this, m_nHitItem))
                m_pDragWindow = pDragWindow.release();
        } catch (const CException&) {
            // The drag goes on without an image.
        } catch (const std::bad_alloc&) {
            // No memory for the window object: the same.
        }
    }
    // A vetoed drag too: the release then ends it with HDN_ENDDRAG and no reorder.
    SetCapture();
    m_bDraggingItem = TRUE;
}

void CFlatHeaderCtrl::FollowItemDrag(CPoint point) {
    if (!m_pDragWindow)
        return;
    CPoint ptScreen = point;
    ClientToScreen(&ptScreen);
    CRect rcWindow;
    m_pDragWindow->GetWindowRect(&rcWindow);
    m_pDragWindow->SetWindowPos(HWND_TOP, ptScreen.x - (rcWindow.Width() >> 1),
                                ptScreen.y - (rcWindow.Height() >> 1), 0, 0,
                                SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    int nDivider = DividerAt(point);
    if (nDivider == m_nHitOrder || nDivider == m_nHitOrder + 1)
        nDivider = -1; // the item would stay where it is
    if (nDivider != m_nDropDivider) {
        m_nDropDivider = nDivider;
        Invalidate(TRUE);
    }
}

void CFlatHeaderCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    EndPress(nFlags, point, TRUE);
    Default(); // the platform ends its press or divider tracking and reports the click
}

// The platform moves the capture away without a release when another window takes it (a
// message box, another window activated): the press or drag then ends as a release outside the
// header would end it, so no drag window stays behind and no later move drags on.
void CFlatHeaderCtrl::OnCaptureChanged(HWND hWndGaining) {
    if (hWndGaining != m_hWnd && (m_nMouseFlags & MK_LBUTTON))
        EndPress(m_nMouseFlags & ~MK_LBUTTON, m_ptMouse, FALSE);
    Default();
}

void CFlatHeaderCtrl::EndPress(UINT nFlags, CPoint point, BOOL bDrop) {
    m_nMouseFlags = nFlags; // the pressed look ends
    m_ptMouse = point;
    if (m_nHitItem < 0)
        return;
    if (m_bTracking) {
        ClipCursor(nullptr);
        m_bTracking = FALSE;
    }
    if (!(m_hitInfo.flags & HHT_ONHEADER))
        return;
    if (m_bDraggingItem)
        EndItemDrag(bDrop);
    else
        InvalidateItem(m_nHitItem); // painted unpressed
}

void CFlatHeaderCtrl::EndItemDrag(BOOL bDrop) {
    if (NotifyParent(HDN_ENDDRAG) == 0 && bDrop && m_nDropDivider >= 0)
        Reorder();
    delete m_pDragWindow; // destroys the window
    m_pDragWindow = nullptr;
    // Cleared before the capture goes, since releasing it comes back here as WM_CAPTURECHANGED.
    m_bDraggingItem = FALSE;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    m_nDropDivider = -1;
    Invalidate(TRUE);
}

LRESULT CFlatHeaderCtrl::NotifyParent(UINT nCode) {
    HWND hParent = GetParent();
    if (!hParent)
        return 0;
    NMHEADERA notify{};
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notify.hdr.code = nCode;
    notify.iItem = m_nHitItem;
    notify.iButton = 0;
    notify.pitem = &m_pressedItem;
    return ::SendMessageA(hParent, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
}

// The dragged item leaves its position and goes in front of the item at the drop divider, or
// after the last item when the divider is the item count; the others keep their order.
void CFlatHeaderCtrl::Reorder() {
    const int n = GetItemCount();
    const int h = m_nHitOrder;
    // A divider set from outside during the drag (HDM_SETHOTDIVIDER) may lie past the last
    // item or next to the dragged one.
    const int d = std::min(m_nDropDivider, n);
    if (h < 0 || h >= n || d == h || d == h + 1)
        return;
    std::unique_ptr<int[]> pOrders(new (std::nothrow) int[2 * n]);
    if (!pOrders)
        return; // out of memory: the order stays as it was
    int* pOld = pOrders.get();
    int* pNew = pOrders.get() + n;
    if (!GetOrderArray(pOld, n))
        return;
    for (int i = 0, j = 0; i < n; ++i) {
        if (j == h)
            ++j; // the dragged item's old place
        if ((h < d && i == d - 1) || (h > d && i == d))
            pNew[i] = pOld[h];
        else
            pNew[i] = pOld[j++];
    }
    SetOrderArray(n, pNew);
}
