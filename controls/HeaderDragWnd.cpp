/*
 * Keeps a small popup window painted with one header item while that item is dragged. The
 * constructor makes the window class available, Create ties the object to a header and an item,
 * and each WM_PAINT then runs through OnPaint into OnDraw. No picture is stored: colours, font,
 * gap and item data are read from the header at every paint, so the header must outlive this
 * window.
 */
#include "controls/HeaderDragWnd.h"

#include "controls/FlatHeaderCtrl.h"
#include "controls/OffscreenDC.h"
#include "framework/App.h"
#include "framework/Exception.h"

namespace {

constexpr const char kClassName[] = "MFCFHDragWnd";

} // namespace

const MessageMap* CHeaderDragWnd::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnMessage<WM_PAINT, &CHeaderDragWnd::OnPaint>(),
        OnMessage<WM_ERASEBKGND, &CHeaderDragWnd::OnEraseBkgnd>(),
    };
    static const MessageMap map(entries, CWnd::GetMessageMap());
    return &map;
}

CHeaderDragWnd::CHeaderDragWnd() {
    HINSTANCE hInstance = AfxGetInstanceHandle();
    WNDCLASSA wc{};
    if (GetClassInfoA(hInstance, kClassName, &wc))
        return;
    // CS_SAVEBITS: the system puts back the pixels the window covered, so nothing below
    // repaints as the window moves or goes.
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc))
        AfxThrowResourceException();
}

CHeaderDragWnd::~CHeaderDragWnd() {
    // Unbound first, so the window's destruction does not delete this object a second time.
    if (HWND hWnd = UnsubclassWindow())
        ::DestroyWindow(hWnd);
}

BOOL CHeaderDragWnd::Create(CRect rect, CFlatHeaderCtrl* pHeader, int nItem) {
    // Set before the window exists, since OnDraw dereferences the header without a check.
    m_pHeader = pHeader;
    m_nItem = nItem;
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, nullptr, WS_POPUP | WS_DISABLED,
                    rect, nullptr, 0);
}

void CHeaderDragWnd::PostNcDestroy() {
    CWnd::PostNcDestroy();
    // The object must come from new, and nothing may touch its members after this.
    delete this;
}

void CHeaderDragWnd::OnPaint() {
    CPaintDC dc(m_hWnd);
    COffscreenDC offscreen(&dc);
    OnDraw(&offscreen);
}

BOOL CHeaderDragWnd::OnEraseBkgnd(HDC) {
    // OnDraw fills the whole client area, so a separate erase would only add flicker.
    return TRUE;
}

void CHeaderDragWnd::OnDraw(CDC* pDC) {
    const CFlatHeaderCtrl& header = *m_pHeader;
    CRect rect;
    GetClientRect(&rect);
    pDC->FillSolidRect(rect, header.m_crBtnFace);
    pDC->Draw3dRect(rect, header.m_crBtnHighlight, header.m_crBtnShadow);
    CSelection keepPen = pDC->Select(pDC->GetCurrentPen());
    CSelection keepFont = pDC->Select(header.GetFont());
    pDC->SetBkColor(header.m_crBtnFace);
    pDC->SetTextColor(header.m_crBtnText);
    // PaintItem expects the gap already taken off: with a gap of 6, a tile 100 wide leaves 6 to
    // 94.
    rect.DeflateRect(header.m_nGap, 0);
    m_pHeader->PaintItem(pDC, rect, header.m_pressedItem, header.m_nSortItem == m_nItem,
                         header.m_bAscending);
}
