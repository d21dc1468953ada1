// The flat header's mouse handling with real input events on real windows: the press, the
// column drag with its drag window and drop marker, the reorder, the vetoes, divider tracking,
// and the clicks the list turns into column clicks.
#include "controls/FlatHeaderCtrl.h"
#include "controls/HeaderDragWnd.h"
#include "framework/App.h"
#include "framework/Exception.h"
#include "tests/controls/HeaderWindow.h"
#include "tests/support/UserInput.h"
#include "tests/support/WindowsTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>

// The program's allocations, with a failure a test can ask for: the next allocation on the
// thread that asks fails as when memory is exhausted, with std::bad_alloc.
namespace {
std::atomic<DWORD> g_nFailNextOnThread{0};
std::atomic<int> g_nFailures{0};
} // namespace

void* operator new(std::size_t size) {
    if (g_nFailNextOnThread != 0 && GetCurrentThreadId() == g_nFailNextOnThread) {
        g_nFailNextOnThread = 0;
        ++g_nFailures;
        throw std::bad_alloc();
    }
    void* p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept {
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

using namespace header_test;
using windows_test::PumpUntil;

namespace {

const std::vector<Column> kMainColumns = {
    {"Popularity", 70}, {"Similar Keywords", 201}, {"Counter", 70}};
const std::vector<Column> kLetters = {{"K", 60}, {"L", 60}, {"M", 60}, {"N", 60}};

int MarkerPixels(CFlatHeaderCtrl& header) {
    const CPicture picture(header);
    return picture.Count(CRect(0, 0, picture.Width(), picture.Height()), Colours().marker);
}

// A bare header with the items K L M N, 60 pixels each, 24 high.
class LetterDrag : public ::testing::Test {
protected:
    std::unique_ptr<CHeaderWindow> m_pWindow =
        std::make_unique<CHeaderWindow>(Host::BareHeader, kLetters);
    CHeaderWindow& W() { return *m_pWindow; }
    CParent& Parent() { return W().Parent(); }
    CPoint In(int nItem, int dx = 0) const { return m_pWindow->InItem(nItem, dx); }
};

TEST_F(LetterDrag, StartsOutsideTheDragRectangleAndShowsItsWindowAtTheNextMove) {
    const CPoint press = In(1);
    W().MoveTo(press);
    W().Press();
    const int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
    for (CPoint inside :
         {press + CPoint(cx - 1, 0), press + CPoint(-cx, cy - 1), press + CPoint(0, -cy)}) {
        W().MoveTo(inside);
        EXPECT_EQ(Parent().Count(HDN_BEGINDRAG), 0) << inside.x << "," << inside.y;
    }
    EXPECT_TRUE(DragWindows().empty());

    W().MoveTo(press + CPoint(cx, 0));
    ASSERT_EQ(Parent().Count(HDN_BEGINDRAG), 1);
    const Heard& begin = Parent().m_heard.back();
    EXPECT_EQ(begin.iItem, 1);
    EXPECT_EQ(begin.text, "L");
    EXPECT_EQ(begin.iOrder, 1);
    ASSERT_EQ(DragWindows().size(), 1u);
    const HWND hDrag = DragWindows().front();
    EXPECT_FALSE(IsWindowVisible(hDrag));
    CRect rect;
    GetWindowRect(hDrag, &rect);
    CRect item = W().ItemRect(1);
    W().Header().ClientToScreen(&item);
    EXPECT_EQ(rect, item); // made over the item
    EXPECT_EQ(GetWindowLongA(hDrag, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
              WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindowLongA(hDrag, GWL_STYLE) & (WS_POPUP | WS_DISABLED), WS_POPUP | WS_DISABLED);

    const CPoint next = press + CPoint(cx + 7, 3);
    W().MoveTo(next);
    EXPECT_TRUE(IsWindowVisible(hDrag));
    const CPoint screen = W().ToScreen(next);
    GetWindowRect(hDrag, &rect);
    EXPECT_EQ(rect.TopLeft(), CPoint(screen.x - (60 >> 1), screen.y - (24 >> 1)));
    EXPECT_EQ(rect.Size(), item.Size());
    EXPECT_EQ(GetCapture(), W().Header().GetSafeHwnd());

    W().Release();
    EXPECT_EQ(Parent().Count(HDN_ENDDRAG), 1);
    EXPECT_TRUE(DragWindows().empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

// The drag window is the pressed item on a raised tile, with the arrow of a sorted column.
TEST_F(LetterDrag, TheDragWindowShowsTheItemOnARaisedTile) {
    W().Header().SetSortArrow(1, FALSE);
    W().StartDrag(In(1));
    W().MoveTo(In(1, 12));
    ASSERT_EQ(DragWindows().size(), 1u);
    const CPicture picture(DragWindows().front());
    const Colours c;
    EXPECT_EQ(picture.At(0, 0), c.light);
    EXPECT_EQ(picture.At(0, 22), c.light);
    EXPECT_EQ(picture.At(59, 0), c.dark);
    EXPECT_EQ(picture.At(59, 23), c.dark);
    EXPECT_EQ(picture.At(58, 2), c.face);
    const int x0 = 6 + TextWidth(W().Header(), "L") + 6;
    EXPECT_EQ(picture.At(x0 + 2, (24 - 8 - 1) >> 1), c.dark); // the descending arrow's top line
    EXPECT_GT(picture.Count(CRect(6, 2, x0 - 6, 22), GetSysColor(COLOR_BTNTEXT)), 3); // "L"
    W().Release();
}

// Dropping before the item at the divider, or after the last one: K L M N.
TEST(LetterReorder, MovesTheDraggedItemToTheDropDivider) {
    struct Case {
        int nItem;
        int nTarget, dx; // pointed at: item and offset from its middle
        int nDivider;
        std::vector<int> expected;
    } cases[] = {
        {0, 2, +10, 3, {1, 2, 0, 3}}, // K to the right half of M: L M K N
        {3, 1, -10, 1, {0, 3, 1, 2}}, // N to the left half of L: K N L M
        {1, 3, +10, 4, {0, 2, 3, 1}}, // L to the right half of N: K M N L
    };
    const Colours colours;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nItem);
        CHeaderWindow window(Host::BareHeader, kLetters);
        window.StartDrag(window.InItem(c.nItem));
        window.MoveTo(window.InItem(c.nTarget, c.dx));
        // The marker stands on the divider: one pixel left of item nDivider, or past the last.
        const int x = c.nDivider < 4 ? window.ItemRect(c.nDivider).left - 1 : 240;
        const CPicture picture(window.Header());
        EXPECT_EQ(picture.At(x, 21), colours.marker);
        EXPECT_EQ(picture.At(x, 2), colours.marker);
        EXPECT_EQ(window.Order(), (std::vector<int>{0, 1, 2, 3})); // not before the release
        window.Release();
        EXPECT_EQ(window.Order(), c.expected);
        ASSERT_EQ(window.Parent().Count(HDN_ENDDRAG), 1);
        const Heard& end = window.Parent().m_heard.back();
        EXPECT_EQ(end.iItem, c.nItem);
        EXPECT_EQ(end.iOrder, c.nItem); // the old position
        EXPECT_EQ(end.text, kLetters[c.nItem].pszText);
        EXPECT_EQ(MarkerPixels(window.Header()), 0);
        EXPECT_TRUE(DragWindows().empty());
    }
}

// Dragging L: its own halves, the right half of K and the left half of M keep it where it is;
// above, below and right of the items no item is hit. Each removes the marker that pointing at
// the end had shown, and a release there changes no order.
TEST_F(LetterDrag, NoMarkerAndNoReorderWhereTheItemWouldStay) {
    struct Case {
        const char* pszWhere;
        CPoint point;
    } cases[] = {
        {"own left half", {75, 12}},   {"own right half", {105, 12}}, {"right half of K", {50, 12}},
        {"left half of M", {130, 12}}, {"above", {150, -15}},         {"below", {150, 40}},
        {"right of N", {300, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhere);
        CHeaderWindow window(Host::BareHeader, kLetters);
        window.StartDrag(CPoint(90, 12));
        window.MoveTo(CPoint(230, 12)); // the right half of N: the marker shows
        EXPECT_GT(MarkerPixels(window.Header()), 0);
        window.MoveTo(c.point);
        EXPECT_EQ(MarkerPixels(window.Header()), 0);
        window.Release();
        EXPECT_EQ(window.Order(), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(window.Parent().Count(HDN_ENDDRAG), 1);
    }
}

// HDM_SETHOTDIVIDER may set the divider during a drag: a release then drops there, a divider
// past the last item counting as the end, one next to the dragged item as no move at all.
TEST(LetterHotDividerDrop, ADividerSetDuringTheDragIsKeptInRange) {
    struct Case {
        LPARAM divider;
        std::vector<int> expected;
    } cases[] = {{9, {1, 2, 3, 0}}, {0, {0, 1, 2, 3}}, {1, {0, 1, 2, 3}}, {2, {1, 0, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divider);
        CHeaderWindow window(Host::BareHeader, kLetters);
        window.StartDrag(CPoint(30, 12));
        window.Header().SendMessage(HDM_SETHOTDIVIDER, FALSE, c.divider);
        window.Release();
        EXPECT_EQ(window.Order(), c.expected);
    }
}

TEST_F(LetterDrag, AVetoAtTheBeginLeavesOutTheDragWindowButStillEndsTheDrag) {
    Parent().m_beginDragReply = 1;
    W().StartDrag(In(0));
    EXPECT_EQ(Parent().Count(HDN_BEGINDRAG), 1);
    W().MoveTo(In(2, 10));
    W().MoveTo(In(2, 12));
    EXPECT_TRUE(DragWindows().empty());
    EXPECT_EQ(MarkerPixels(W().Header()), 0);
    EXPECT_EQ(GetCapture(), W().Header().GetSafeHwnd());
    W().Release();
    EXPECT_EQ(Parent().Count(HDN_ENDDRAG), 1);
    EXPECT_EQ(W().Order(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(GetCapture(), nullptr);
}

// The mended fault: no memory for the drag window's object escaped the drag's start as "An
// unexpected error occurred", and the header took neither the capture nor the dragging state.
// Now the drag goes on without a drag image, as after a window that could not be made. The
// allocation that fails is the first after the parent's answer to HDN_BEGINDRAG: the object's.
TEST_F(LetterDrag, NoMemoryForTheDragWindowLeavesOutItsImageButTheDragGoesOn) {
    std::atomic<bool> moved{false};
    std::string errorBox;
    Parent().m_onBeginDrag = [] {
        g_nFailures = 0;
        g_nFailNextOnThread = GetCurrentThreadId();
    };
    W().MoveTo(In(0));
    W().Press();
    {
        windows_test::CWatcher watcher([&] {
            if (HWND hBox = windows_test::WaitForMessageBox("Tarvelo", 10000, &moved)) {
                errorBox = windows_test::MessageBoxText(hBox).GetString();
                PostMessageA(hBox, WM_COMMAND, IDOK, 0);
            }
        });
        W().MoveTo(In(0) + CPoint(GetSystemMetrics(SM_CXDRAG), 0)); // out of the drag rectangle
        moved = true;
    }
    g_nFailNextOnThread = 0;
    EXPECT_EQ(g_nFailures, 1);
    EXPECT_EQ(errorBox, "");
    EXPECT_EQ(Parent().Count(HDN_BEGINDRAG), 1);
    EXPECT_TRUE(DragWindows().empty());
    EXPECT_EQ(GetCapture(), W().Header().GetSafeHwnd());
    W().MoveTo(In(2, 10));
    EXPECT_EQ(MarkerPixels(W().Header()), 0);
    W().Release();
    EXPECT_EQ(Parent().Count(HDN_ENDDRAG), 1);
    EXPECT_EQ(W().Order(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(LetterDrag, AVetoAtTheEndKeepsTheOrderAndClearsTheDrag) {
    Parent().m_endDragReply = 1;
    W().StartDrag(In(0));
    W().MoveTo(In(2, 10));
    EXPECT_GT(MarkerPixels(W().Header()), 0);
    W().Release();
    EXPECT_EQ(Parent().Count(HDN_ENDDRAG), 1);
    EXPECT_EQ(W().Order(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(DragWindows().empty());
    EXPECT_EQ(MarkerPixels(W().Header()), 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(LetterNoDragDrop, WithoutTheStyleAPressNeverDrags) {
    CHeaderWindow window(Host::BareHeader, kLetters, false);
    window.StartDrag(CPoint(30, 12));
    window.MoveTo(CPoint(200, 12));
    EXPECT_TRUE(DragWindows().empty());
    EXPECT_EQ(MarkerPixels(window.Header()), 0);
    window.Release();
    EXPECT_EQ(window.Parent().Count(HDN_BEGINDRAG), 0);
    EXPECT_EQ(window.Parent().Count(HDN_ENDDRAG), 0);
    EXPECT_EQ(window.Order(), (std::vector<int>{0, 1, 2, 3}));
}

// The mended fault: another window taking the capture ends the drag as a release outside the
// header would, instead of leaving the drag window floating and the header dragging.
TEST_F(LetterDrag, ALostCaptureEndsTheDragWithoutReorder) {
    W().StartDrag(In(0));
    W().MoveTo(In(2, 10));
    ASSERT_EQ(DragWindows().size(), 1u);
    ASSERT_GT(MarkerPixels(W().Header()), 0);

    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, "STATIC", "other", WS_POPUP | WS_VISIBLE,
                               CRect(600, 400, 700, 450), nullptr, 0));
    other.SetCapture();
    windows_test::PumpPending();
    EXPECT_EQ(Parent().Count(HDN_ENDDRAG), 1);
    EXPECT_TRUE(DragWindows().empty());
    EXPECT_EQ(MarkerPixels(W().Header()), 0);
    const CPicture picture(W().Header());
    EXPECT_EQ(picture.At(50, 12), Colours().face); // K no longer pressed

    user_input::ReleaseLeftButton();
    ASSERT_TRUE(PumpUntil([] { return !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); }));
    ReleaseCapture();
    W().MoveTo(In(3, 5)); // a move with no button down drags nothing
    W().MoveTo(In(3, -5));
    EXPECT_EQ(Parent().Count(HDN_ENDDRAG), 1);
    EXPECT_EQ(Parent().Count(HDN_BEGINDRAG), 1);
    EXPECT_EQ(W().Order(), (std::vector<int>{0, 1, 2, 3}));
    other.DestroyWindow();
}

// A drag window still up when its header goes is destroyed, and its object deleted, once.
TEST_F(LetterDrag, TheHeaderGoingDestroysItsDragWindow) {
    W().StartDrag(In(0));
    W().MoveTo(In(2));
    ASSERT_EQ(DragWindows().size(), 1u);
    m_pWindow.reset();
    EXPECT_TRUE(DragWindows().empty());
    user_input::ReleaseLeftButton();
    PumpUntil([] { return !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); });
}

TEST(HeaderDragWnd, RegistersItsClassOnce) {
    CHeaderDragWnd first;
    CHeaderDragWnd second; // a second registration would fail and throw
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(AfxGetInstanceHandle(), "MFCFHDragWnd", &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_SAVEBITS));
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
}

// The main window's list, its header subclassed with the flat header.
class ListHeader : public ::testing::Test {
protected:
    CHeaderWindow m_window{Host::ListView, kMainColumns};
    CCountingHeader& m_header = m_window.Header();
    CPoint In(int nItem, int dx = 0) const { return m_window.InItem(nItem, dx); }
    void Click(CPoint point) {
        m_window.MoveTo(point);
        m_window.Press();
        m_window.Release();
    }
    CString CellText(int nRow, int nColumn) {
        char text[64] = {};
        LVITEMA item{};
        item.iSubItem = nColumn;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        SendMessageA(m_window.List(), LVM_GETITEMTEXTA, nRow, reinterpret_cast<LPARAM>(&item));
        return text;
    }
};

// While the button is down on an item, the item shows inverted; the release makes it plain and
// the list reports the click.
TEST_F(ListHeader, APressedItemShowsInvertedUntilTheRelease) {
    const Colours c;
    const CPoint face(m_window.ItemRect(1).right - 4, m_window.ItemRect(1).Height() / 2);
    m_window.MoveTo(In(1));
    m_window.Press();
    EXPECT_EQ(CPicture(m_header).At(face.x, face.y), Inverted(c.face));
    EXPECT_EQ(CPicture(m_header.GetSafeHwnd()).At(face.x, face.y), Inverted(c.face));
    EXPECT_EQ(CPicture(m_header).At(20, face.y), c.face); // not item 0
    m_window.Release();
    EXPECT_EQ(CPicture(m_header.GetSafeHwnd()).At(face.x, face.y), c.face);
    EXPECT_EQ(m_window.Parent().Count(LVN_COLUMNCLICK), 1);
}

TEST_F(ListHeader, ColumnClicksReachTheListParentByColumnIndex) {
    m_window.SetOrder({2, 0, 1});
    for (int nColumn : {0, 2, 1}) {
        Click(In(nColumn));
        ASSERT_FALSE(m_window.Parent().m_heard.empty());
        const Heard& heard = m_window.Parent().m_heard.back();
        EXPECT_EQ(heard.code, static_cast<UINT>(LVN_COLUMNCLICK));
        EXPECT_EQ(heard.iItem, nColumn);
    }
    EXPECT_EQ(m_window.Parent().Count(LVN_COLUMNCLICK), 3);
}

// Columns 0 1 2: column 0 dropped on the right half of column 2 gives 1 2 0, in the header and
// in the list's painting; indexes, the arrow's column and the cells stay.
TEST_F(ListHeader, DraggingTheFirstColumnToTheEnd) {
    m_header.SetSortArrow(0, TRUE);
    m_window.StartDrag(In(0));
    m_window.MoveTo(In(2, 10));
    m_window.Release();
    EXPECT_EQ(m_window.Order(), (std::vector<int>{1, 2, 0}));
    std::vector<int> listOrder(3);
    SendMessageA(m_window.List(), LVM_GETCOLUMNORDERARRAY, 3,
                 reinterpret_cast<LPARAM>(listOrder.data()));
    EXPECT_EQ(listOrder, (std::vector<int>{1, 2, 0}));
    RECT cell{LVIR_BOUNDS, 1, 0, 0};
    SendMessageA(m_window.List(), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    EXPECT_EQ(cell.left, 0); // column 1 now paints first
    EXPECT_EQ(m_window.ItemRect(0).left, 271);
    EXPECT_EQ(m_header.GetSortArrow(nullptr), 0);
    EXPECT_EQ(CellText(0, 0), "r0c0");
    EXPECT_EQ(CellText(1, 2), "r1c2");
    EXPECT_EQ(m_window.Parent().Count(LVN_COLUMNCLICK), 0);
}

// A press on a divider is the platform's resize, never a drag; the release frees the cursor.
TEST_F(ListHeader, APressOnADividerResizesTheColumn) {
    const int y = m_window.ItemRect(0).Height() / 2;
    m_window.MoveTo(CPoint(69, y));
    m_window.Press();
    for (int x : {75, 85, 99})
        m_window.MoveTo(CPoint(x, y));
    m_window.Release();
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    m_header.GetItem(0, &item);
    EXPECT_NEAR(item.cxy, 100, 1);
    EXPECT_TRUE(DragWindows().empty());
    EXPECT_EQ(m_window.Parent().Count(HDN_BEGINDRAG), 0);
    EXPECT_EQ(m_window.Order(), (std::vector<int>{0, 1, 2}));
    CRect clip;
    GetClipCursor(&clip);
    EXPECT_EQ(clip, CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

} // namespace
