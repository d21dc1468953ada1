/*
 * Builds a live parent window with a list view or bare header inside it, drives it with mouse
 * input and reads back what happened. The constructor creates the parent first, then the control
 * with its columns, and subclasses the header last. Input methods inject an event and pump
 * messages until the counters kept by the header's window procedure change, so those counters are
 * the link between input and waiting. The parent meanwhile logs drag and column-click
 * notifications and supplies the replies. Pictures copy pixels into a memory bitmap, where they
 * can be counted or compared.
 */
#include "tests/controls/HeaderWindow.h"

#include "framework/App.h"
#include "tests/support/UserInput.h"
#include "tests/support/WindowsTest.h"

#include <gtest/gtest.h>

namespace header_test {

namespace {

constexpr const char kParentClass[] = "TarveloHeaderTestParent";
const CRect kParentRect(40, 40, 520, 300); // screen coordinates
constexpr int kBareHeaderHeight = 24;
constexpr DWORD kPatience = 5000; // ms

// A class name can be registered only once per module, so the lookup lets every CHeaderWindow
// constructor call this.
void RegisterParentClass() {
    WNDCLASSA wc{};
    if (GetClassInfoA(AfxGetInstanceHandle(), kParentClass, &wc))
        return;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Windows expects a system colour index plus one here, so that index 0 is not taken for a null
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kParentClass;
    RegisterClassA(&wc);
}

} // namespace

// Each comparison adds 0 or 1, so an unheard code gives 0.
int CParent::Count(UINT code) const {
    int n = 0;
    for (const Heard& heard : m_heard)
        n += heard.code == code;
    return n;
}

LRESULT CParent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NOTIFY)
        return CWnd::WindowProc(message, wParam, lParam);
    // Notification structures begin with an NMHDR, so the code can be read first and then decides
    // which larger structure lParam points to.
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    switch (pHeader->code) {
    case HDN_BEGINDRAG:
    case HDN_ENDDRAG: {
        const auto* pNotify = reinterpret_cast<const NMHEADERA*>(lParam);
        // The empty text and -1 remain when the notification carries no item. The text is copied
        // into the string because the sender's buffer need not outlive the message.
        Heard heard{pHeader->code, pNotify->iItem, "", -1};
        if (pNotify->pitem) {
            if ((pNotify->pitem->mask & HDI_TEXT) && pNotify->pitem->pszText)
                heard.text = pNotify->pitem->pszText;
            heard.iOrder = pNotify->pitem->iOrder;
        }
        // Recorded before the callback runs, so m_onBeginDrag already finds this notification in
        // m_heard.
        m_heard.push_back(heard);
        if (pHeader->code == HDN_ENDDRAG)
            return m_endDragReply;
        if (m_onBeginDrag)
            m_onBeginDrag();
        // Read after the callback, which can therefore still change the reply to this very drag.
        return m_beginDragReply;
    }
    case LVN_COLUMNCLICK:
        m_heard.push_back(
            {pHeader->code, reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem, "", -1});
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

LRESULT CCountingHeader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
        ++m_nMoves;
        // The coordinates are signed: with the mouse captured, the pointer may be left of or above
        // the header. A low word of 0xFFFB must become -5, not 65531.
        m_ptLastMove =
            CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        break;
    case WM_LBUTTONDOWN:
        ++m_nPresses;
        break;
    case WM_LBUTTONUP:
        ++m_nReleases;
        break;
    }
    return CFlatHeaderCtrl::WindowProc(message, wParam, lParam);
}

CHeaderWindow::CHeaderWindow(Host host, const std::vector<Column>& columns, bool bDragDrop) {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    RegisterParentClass();
    m_parent.CreateEx(0, kParentClass, "Header test", WS_POPUP | WS_VISIBLE, kParentRect, nullptr,
                      0);
    const CRect client(0, 0, kParentRect.Width(), kParentRect.Height());
    HFONT hFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HWND hHeader;
    if (host == Host::ListView) {
        m_hList = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0,
                                  client.Width(), client.Height(), m_parent, nullptr,
                                  AfxGetInstanceHandle(), nullptr);
        SendMessageA(m_hList, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
        for (size_t i = 0; i < columns.size(); ++i) {
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            column.fmt = LVCFMT_LEFT;
            column.cx = columns[i].nWidth;
            column.pszText = const_cast<char*>(columns[i].pszText);
            SendMessageA(m_hList, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
        }
        const DWORD exStyle =
            LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | (bDragDrop ? LVS_EX_HEADERDRAGDROP : 0);
        // A zero mask makes the message apply exStyle as a whole instead of changing selected
        // bits.
        SendMessageA(m_hList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle);
        for (int row = 0; row < 3; ++row) {
            const std::string texts[] = {"r" + std::to_string(row) + "c0",
                                         "r" + std::to_string(row) + "c1",
                                         "r" + std::to_string(row) + "c2"};
            LVITEMA item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = const_cast<char*>(texts[0].c_str());
            SendMessageA(m_hList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
            // Subitems need an existing column: two columns fill only subitem 1, and a single
            // column skips the loop.
            for (int sub = 1; sub < 3 && sub < static_cast<int>(columns.size()); ++sub) {
                item.iSubItem = sub;
                item.pszText = const_cast<char*>(texts[sub].c_str());
                SendMessageA(m_hList, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
            }
        }
        // The list view creates and owns this header; it is only borrowed for subclassing.
        hHeader = reinterpret_cast<HWND>(SendMessageA(m_hList, LVM_GETHEADER, 0, 0));
    } else {
        // For a child window the menu argument is the control's identifier, here 5.
        hHeader = CreateWindowExA(0, WC_HEADERA, "",
                                  WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_HORZ |
                                      (bDragDrop ? HDS_DRAGDROP : 0),
                                  0, 0, client.Width(), kBareHeaderHeight, m_parent,
                                  reinterpret_cast<HMENU>(5), AfxGetInstanceHandle(), nullptr);
        SendMessageA(hHeader, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
        for (size_t i = 0; i < columns.size(); ++i) {
            HDITEMA item{};
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
            item.fmt = HDF_LEFT | HDF_STRING;
            item.cxy = columns[i].nWidth;
            item.pszText = const_cast<char*>(columns[i].pszText);
            SendMessageA(hHeader, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
        }
    }
    // Subclassing comes after the columns are inserted, so the setup messages above do not pass
    // through CCountingHeader.
    m_header.SubclassWindow(hHeader);
    SetForegroundWindow(m_parent);
    RedrawWindow(m_parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    windows_test::PumpPending();
}

// Destroying the parent also destroys the list and header while m_header is still alive. Left to
// the members, m_header would go before m_parent, since they are destroyed in reverse order of
// declaration.
CHeaderWindow::~CHeaderWindow() {
    if (GetCapture())
        ReleaseCapture();
    m_parent.DestroyWindow();
    windows_test::PumpPending();
}

CRect CHeaderWindow::ItemRect(int nItem) const {
    CRect rect;
    m_header.GetItemRect(nItem, &rect);
    return rect;
}

// For an item spanning x 100 to 180 and y 0 to 24, dx -10 gives (130, 12).
CPoint CHeaderWindow::InItem(int nItem, int dx) const {
    const CRect rect = ItemRect(nItem);
    return CPoint((rect.left + rect.right) / 2 + dx, (rect.top + rect.bottom) / 2);
}

// The index is the display position and the value the item: {2, 0, 1} means item 2 is shown
// leftmost.
std::vector<int> CHeaderWindow::Order() const {
    std::vector<int> order(m_header.GetItemCount());
    m_header.GetOrderArray(order.data(), static_cast<int>(order.size()));
    return order;
}

// Taken by value because both calls want a writable array. A hosted header is reordered through
// its list view, and the immediate redraw lets a following picture show the new order.
void CHeaderWindow::SetOrder(std::vector<int> order) {
    if (m_hList)
        SendMessageA(m_hList, LVM_SETCOLUMNORDERARRAY, order.size(),
                     reinterpret_cast<LPARAM>(order.data()));
    else
        m_header.SetOrderArray(static_cast<int>(order.size()), order.data());
    RedrawWindow(m_parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

CPoint CHeaderWindow::ToScreen(CPoint point) const {
    m_header.ClientToScreen(&point);
    return point;
}

// Both conditions matter: the count rules out an earlier move to the same point, and the position
// rules out a move still queued from elsewhere. A timeout fails the test but returns only from
// this function.
void CHeaderWindow::MoveTo(CPoint client) {
    const int nBefore = m_header.m_nMoves;
    user_input::MoveMouse(ToScreen(client));
    ASSERT_TRUE(windows_test::PumpUntil(
        [&] { return m_header.m_nMoves > nBefore && m_header.m_ptLastMove == client; }, kPatience))
        << "the header did not see the pointer at " << client.x << "," << client.y;
}

void CHeaderWindow::Press() {
    // Sampled before the input is injected, so a press handled early still counts as new.
    const int nBefore = m_header.m_nPresses;
    user_input::PressLeftButton();
    ASSERT_TRUE(windows_test::PumpUntil([&] { return m_header.m_nPresses > nBefore; }, kPatience));
}

void CHeaderWindow::Release() {
    const int nBefore = m_header.m_nReleases;
    user_input::ReleaseLeftButton();
    ASSERT_TRUE(windows_test::PumpUntil([&] { return m_header.m_nReleases > nBefore; }, kPatience));
    // Handles what the release left in the queue before the caller checks the outcome.
    windows_test::PumpPending();
}

// The second move goes two pixels beyond the system's drag threshold: with SM_CXDRAG at 4, a press
// at x 50 moves to 56.
void CHeaderWindow::StartDrag(CPoint from) {
    MoveTo(from);
    Press();
    MoveTo(from + CPoint(GetSystemMetrics(SM_CXDRAG) + 2, 0));
}

void CPicture::Make(CSize size) {
    m_size = size;
    CClientDC screen(nullptr);
    m_dc.CreateCompatibleDC(&screen);
    // Made compatible with the screen, because a fresh memory DC holds a monochrome bitmap and
    // would yield another one without colours.
    m_bitmap.CreateCompatibleBitmap(screen, size.cx, size.cy);
    m_keepBitmap = m_dc.Select(m_bitmap);
}

CPicture::CPicture(CFlatHeaderCtrl& header) {
    CRect client;
    header.GetClientRect(&client);
    Make(client.Size());
    header.PaintHeader(&m_dc);
}

// Pending paints are finished first, since the copy takes whatever pixels the window's client area
// shows at that moment.
CPicture::CPicture(HWND hWnd) {
    UpdateWindow(hWnd);
    windows_test::PumpPending();
    CRect client;
    GetClientRect(hWnd, &client);
    Make(client.Size());
    CClientDC window(hWnd);
    m_dc.BitBlt(0, 0, client.Width(), client.Height(), window, 0, 0, SRCCOPY);
}

// Right and bottom are exclusive, so a rectangle from (10, 0) to (13, 2) covers 6 pixels; an empty
// one gives 0.
int CPicture::Count(const RECT& rect, COLORREF color) const {
    int n = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            n += At(x, y) == color;
    return n;
}

bool CPicture::operator==(const CPicture& other) const {
    // Equal sizes are required before the loops, which use this picture's bounds to read both.
    if (m_size != other.m_size)
        return false;
    for (int y = 0; y < m_size.cy; ++y)
        for (int x = 0; x < m_size.cx; ++x)
            if (At(x, y) != other.At(x, y))
                return false;
    return true;
}

int TextWidth(HWND hHeader, const char* pszText) {
    CClientDC dc(hHeader);
    // A new DC starts with the system font, so the header's own font is selected before measuring.
    // Declared after dc, the selection is also destroyed before it.
    CSelection keepFont =
        dc.Select(reinterpret_cast<HFONT>(SendMessageA(hHeader, WM_GETFONT, 0, 0)));
    return dc.GetTextExtent(pszText, lstrlenA(pszText)).cx;
}

// A lambda without captures can serve as the system callback, so the result list travels through
// lParam. The comparison is case-sensitive, and only windows of the calling thread are found.
std::vector<HWND> DragWindows() {
    struct Search {
        std::vector<HWND> found;
    } search;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            char name[32] = {};
            GetClassNameA(hWnd, name, sizeof(name));
            if (lstrcmpA(name, "MFCFHDragWnd") == 0)
                reinterpret_cast<Search*>(lParam)->found.push_back(hWnd);
            // Returning TRUE continues the enumeration, so several drag windows would all be
            // reported.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace header_test
