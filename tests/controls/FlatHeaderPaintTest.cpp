// The flat header's painting, read back from pixels of a real header: PaintHeader into a memory
// picture, and the window itself on the screen.
#include "controls/FlatHeaderCtrl.h"
#include "controls/OffscreenDC.h"
#include "tests/controls/HeaderWindow.h"
#include "tests/support/WindowsTest.h"

#include <gtest/gtest.h>

using namespace header_test;

namespace {

// The main window's three columns.
const std::vector<Column> kMainColumns = {
    {"Popularity", 70}, {"Similar Keywords", 201}, {"Counter", 70}};

class FlatHeaderPaint : public ::testing::Test {
protected:
    CHeaderWindow m_window{Host::ListView, kMainColumns};
    CCountingHeader& m_header = m_window.Header();
    Colours m_colours;
    int Bottom() const { return m_window.ItemRect(0).bottom; }
};

TEST_F(FlatHeaderPaint, IsARuntimeClassMadeByName) {
    std::unique_ptr<CObject> pObject(RUNTIME_CLASS(CFlatHeaderCtrl)->CreateObject());
    ASSERT_NE(pObject, nullptr);
    EXPECT_STREQ(pObject->GetRuntimeClass()->m_lpszClassName, "CFlatHeaderCtrl");
    EXPECT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CObject)));
}

// Separators at the items' right edges, dark then light, from top+2 to bottom-3, none after the
// last item in display order (whatever its index); a raised frame one column past the last item.
TEST_F(FlatHeaderPaint, SeparatorsAndFrameFollowTheDisplayOrder) {
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 0, 1}};
    for (const auto& order : orders) {
        m_window.SetOrder(order);
        CPicture picture(m_header);
        const int top = m_window.ItemRect(0).top, bottom = Bottom(), middle = bottom / 2;
        for (size_t k = 0; k < order.size(); ++k) {
            const CRect item = m_window.ItemRect(order[k]);
            SCOPED_TRACE("order " + std::to_string(order[0]) + std::to_string(order[1]) +
                         std::to_string(order[2]) + ", position " + std::to_string(k));
            if (k + 1 < order.size()) {
                for (int y : {top + 2, middle, bottom - 3}) {
                    EXPECT_EQ(picture.At(item.right - 1, y), m_colours.dark) << y;
                    EXPECT_EQ(picture.At(item.right, y), m_colours.light) << y;
                }
                EXPECT_EQ(picture.At(item.right - 1, bottom - 2), m_colours.face);
            } else {
                EXPECT_EQ(picture.At(item.right - 1, middle), m_colours.face);
                EXPECT_EQ(picture.At(item.right, middle), m_colours.dark); // the frame
                EXPECT_EQ(picture.At(item.right + 1, middle), m_colours.face);
                EXPECT_EQ(picture.At(item.right, 0), m_colours.dark);
                EXPECT_EQ(picture.At(item.right + 1, 0), m_colours.face);
            }
        }
        EXPECT_EQ(picture.At(0, middle), m_colours.light);
        EXPECT_EQ(picture.At(100, 0), m_colours.light);
        EXPECT_EQ(picture.At(100, bottom - 1), m_colours.dark);
        EXPECT_EQ(picture.At(picture.Width() - 1, middle), m_colours.face);
    }
}

TEST_F(FlatHeaderPaint, WithoutItemsOnlyTheFaceShowsEvenWithADropDivider) {
    for (int i = 0; i < 3; ++i)
        m_header.SendMessage(HDM_DELETEITEM, 0);
    m_header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 0);
    CPicture picture(m_header);
    EXPECT_EQ(picture.Count(CRect(0, 0, picture.Width(), picture.Height()), m_colours.face),
              picture.Width() * picture.Height());
}

TEST(FlatHeaderOneItem, HasNoSeparatorAndTheFrameEnclosesOneMoreColumn) {
    CHeaderWindow window(Host::ListView, {{"Only", 50}});
    CPicture picture(window.Header());
    const int middle = window.ItemRect(0).bottom / 2;
    const Colours colours;
    EXPECT_EQ(picture.At(49, middle), colours.face);
    EXPECT_EQ(picture.At(50, middle), colours.dark);
    EXPECT_EQ(picture.At(51, middle), colours.face);
    EXPECT_EQ(picture.At(0, middle), colours.light);
}

// The arrow's pixels around (x0, y0), the top left of its 8 by 8 square.
void ExpectArrow(const CPicture& picture, int x0, int y0, BOOL bAscending, const Colours& c) {
    // Nothing but face around the square.
    const CRect around(x0 - 2, y0 - 2, x0 + 10, y0 + 10);
    int inside = 0, outside = 0;
    for (int y = around.top; y < around.bottom; ++y)
        for (int x = around.left; x < around.right; ++x) {
            const bool isArrow = picture.At(x, y) != c.face;
            const bool inSquare = x >= x0 && x < x0 + 8 && y >= y0 && y < y0 + 8;
            (inSquare ? inside : outside) += isArrow;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 14);
    if (bAscending) {
        EXPECT_EQ(picture.At(x0 + 3, y0), c.dark);  // apex, dark left side
        EXPECT_EQ(picture.At(x0 + 4, y0), c.light); // apex, light right side
        for (int x = x0 + 1; x <= x0 + 7; ++x)      // the light base
            EXPECT_EQ(picture.At(x, y0 + 7), c.light) << x;
        EXPECT_EQ(picture.At(x0 + 4, y0 + 4), c.face); // outlined, not filled
    } else {
        for (int x = x0; x <= x0 + 7; ++x) // the dark top line
            EXPECT_EQ(picture.At(x, y0), c.dark) << x;
        EXPECT_EQ(picture.At(x0 + 3, y0 + 7), c.dark);
        EXPECT_EQ(picture.At(x0 + 4, y0 + 7), c.light);
        EXPECT_EQ(picture.At(x0 + 4, y0 + 3), c.face);
    }
}

// On a left-justified column the arrow sits one gap behind the label, centred vertically.
TEST_F(FlatHeaderPaint, SortArrowInBothDirectionsBehindTheLabel) {
    const int item = 1;
    const CRect rect = m_window.ItemRect(item);
    const int x0 = rect.left + 6 + TextWidth(m_header, "Similar Keywords") + 6;
    const int y0 = rect.top + ((rect.bottom - 8 - rect.top - 1) >> 1);
    for (BOOL bAscending : {TRUE, FALSE}) {
        SCOPED_TRACE(bAscending ? "ascending" : "descending");
        m_header.SetSortArrow(item, bAscending);
        ExpectArrow(CPicture(m_header), x0, y0, bAscending, m_colours);
    }
}

// In a 20 pixel high item the arrow takes the rows 5 to 12; an item narrower than two gaps and
// the arrow has none.
TEST(FlatHeaderArrow, NeedsTwentyPixelsOfItem) {
    const Colours colours;
    for (int width : {19, 20, 40}) {
        CHeaderWindow window(Host::BareHeader, {{"", width}});
        window.Header().SetWindowPos(nullptr, 0, 0, 400, 20, SWP_NOZORDER | SWP_NOMOVE);
        window.Header().SetSortArrow(0, TRUE);
        CPicture picture(window.Header());
        SCOPED_TRACE(width);
        if (width < 20) {
            EXPECT_EQ(picture.Count(CRect(1, 1, width - 1, 19), colours.face), (width - 2) * 18);
        } else {
            ExpectArrow(picture, 6, 5, TRUE, colours);
        }
    }
}

TEST_F(FlatHeaderPaint, ArrowOnNoItemShowsNothingAndGetSortArrowReportsTheSetting) {
    const CPicture none(m_header);
    struct Case {
        int nItem;
        BOOL bAscending;
    } cases[] = {{-1, TRUE}, {3, FALSE}, {57, TRUE}};
    for (const Case& c : cases) {
        m_header.SetSortArrow(c.nItem, c.bAscending);
        BOOL bAscending = !c.bAscending;
        EXPECT_EQ(m_header.GetSortArrow(&bAscending), c.nItem);
        EXPECT_EQ(bAscending, c.bAscending);
        EXPECT_EQ(m_header.GetSortArrow(nullptr), c.nItem);
        EXPECT_TRUE(CPicture(m_header) == none) << c.nItem;
    }
    m_header.SetSortArrow(0, TRUE);
    EXPECT_FALSE(CPicture(m_header) == none);
    m_header.SetSortArrow(-1, TRUE);
    EXPECT_TRUE(CPicture(m_header) == none);
}

// The marker's triangles on divider d: x is one pixel left of the item at d, or the right edge
// of the last item for d at or past the item count.
TEST_F(FlatHeaderPaint, DropMarkerTrianglesOnTheDivider) {
    const int b = Bottom();
    struct Case {
        LPARAM divider;
        int x;
    } cases[] = {{0, -1}, {1, 69}, {2, 270}, {3, 341}, {7, 341}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divider);
        EXPECT_EQ(m_header.SendMessage(HDM_SETHOTDIVIDER, FALSE, c.divider), c.divider);
        CPicture picture(m_header);
        for (int dx = -2; dx <= 2; ++dx) {
            if (c.x + dx < 0)
                continue;
            EXPECT_EQ(picture.At(c.x + dx, b - 2), m_colours.marker) << dx;
            EXPECT_EQ(picture.At(c.x + dx, 1), m_colours.marker) << dx;
        }
        if (c.x >= 0) {
            EXPECT_EQ(picture.At(c.x, b - 5), m_colours.marker); // the standing apex
            EXPECT_EQ(picture.At(c.x, 4), m_colours.marker);     // the hanging apex
            EXPECT_NE(picture.At(c.x, b - 7), m_colours.marker);
            EXPECT_NE(picture.At(c.x, 6), m_colours.marker);
        }
        EXPECT_EQ(picture.Count(CRect(c.x + 6, 0, c.x + 40, b), m_colours.marker), 0);
    }
    m_header.SendMessage(HDM_SETHOTDIVIDER, FALSE, static_cast<LPARAM>(-1));
    CPicture picture(m_header);
    EXPECT_EQ(picture.Count(CRect(0, 0, picture.Width(), b), m_colours.marker), 0);
}

// With wParam TRUE the point is on the screen: the item's display position, plus one right of
// its middle; no item: -1.
TEST_F(FlatHeaderPaint, HotDividerFromAScreenPoint) {
    m_window.SetOrder({2, 0, 1});
    struct Case {
        int item;
        int dx; // from the item's middle
        int expected;
    } cases[] = {{2, -1, 0}, {2, +1, 1}, {0, 0, 1}, {0, +2, 2}, {1, -3, 2}, {1, +3, 3}};
    for (const Case& c : cases) {
        const CPoint point = m_window.ToScreen(m_window.InItem(c.item, c.dx));
        EXPECT_EQ(m_header.SendMessage(HDM_SETHOTDIVIDER, TRUE, MAKELPARAM(point.x, point.y)),
                  c.expected)
            << c.item << " " << c.dx;
    }
    const CPoint away = m_window.ToScreen(CPoint(400, 5));
    EXPECT_EQ(m_header.SendMessage(HDM_SETHOTDIVIDER, TRUE, MAKELPARAM(away.x, away.y)), -1);
    CPicture picture(m_header);
    EXPECT_EQ(picture.Count(CRect(0, 0, picture.Width(), picture.Height()), m_colours.marker), 0);
}

TEST_F(FlatHeaderPaint, TheWindowShowsWhatPaintHeaderPaintsAndErasesNothing) {
    m_header.SetSortArrow(2, FALSE);
    m_header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 1);
    const CPicture painted(m_header);
    EXPECT_TRUE(CPicture(m_header.GetSafeHwnd()) == painted);

    // WM_ERASEBKGND leaves the DC it is given as it was.
    CClientDC screen(nullptr);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(screen, 8, 8);
    CSelection keep = memory.Select(bitmap);
    memory.FillSolidRect(CRect(0, 0, 8, 8), RGB(0, 0, 0));
    EXPECT_EQ(m_header.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.GetSafeHdc())),
              1);
    EXPECT_EQ(GetPixel(memory, 3, 3), RGB(0, 0, 0));
}

TEST_F(FlatHeaderPaint, ColoursAreReadAgainOnSysColorChange) {
    const int element = COLOR_BTNFACE;
    const COLORREF original = GetSysColor(element);
    const COLORREF changed = RGB(10, 200, 30);
    ASSERT_TRUE(SetSysColors(1, &element, &changed));
    m_header.SendMessage(WM_SYSCOLORCHANGE);
    const COLORREF seen = CPicture(m_header).At(400, 10); // right of the frame
    SetSysColors(1, &element, &original);
    m_header.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(seen, changed);
    EXPECT_EQ(CPicture(m_header).At(400, 10), original);
}

// A device context that reports itself as printing.
class CPrintingDC : public CDC {
public:
    explicit CPrintingDC(HDC hDC) { SetHandles(hDC, hDC, TRUE); }
    ~CPrintingDC() override { SetHandles(nullptr, nullptr, FALSE); }
};

// A 40 by 20 target to draw on through an off-screen DC.
class OffscreenTarget : public ::testing::Test {
protected:
    OffscreenTarget() {
        CClientDC screen(nullptr);
        m_dc.CreateCompatibleDC(&screen);
        m_bitmap.CreateCompatibleBitmap(screen, 40, 20);
        m_keep = m_dc.Select(m_bitmap);
        m_dc.FillSolidRect(CRect(0, 0, 40, 20), kWhite);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }

    static constexpr COLORREF kWhite = RGB(255, 255, 255), kBlue = RGB(0, 0, 255);
    CDC m_dc;
    CBitmap m_bitmap;
    CSelection m_keep;
};

TEST_F(OffscreenTarget, CopiesTheClipBoxInOneGoWhenItEnds) {
    HRGN hClip = CreateRectRgn(10, 5, 30, 15);
    SelectClipRgn(m_dc, hClip);
    DeleteObject(hClip);
    {
        COffscreenDC offscreen(&m_dc);
        EXPECT_NE(offscreen.GetSafeHdc(), m_dc.GetSafeHdc());
        offscreen.FillSolidRect(CRect(0, 0, 40, 20), kBlue);
        EXPECT_EQ(At(12, 7), kWhite); // not yet on the target
    }
    EXPECT_EQ(At(10, 5), kBlue);
    EXPECT_EQ(At(29, 14), kBlue);
    EXPECT_EQ(At(9, 5), kWhite); // outside the clip box
    EXPECT_EQ(At(30, 14), kWhite);
}

TEST_F(OffscreenTarget, DrawsLogicalPointsWhereTheTargetHasThem) {
    HRGN hClip = CreateRectRgn(10, 5, 30, 15);
    SelectClipRgn(m_dc, hClip);
    DeleteObject(hClip);
    const COLORREF kRed = RGB(255, 0, 0);
    {
        COffscreenDC offscreen(&m_dc);
        offscreen.FillSolidRect(CRect(10, 5, 30, 15), kRed);
        offscreen.FillSolidRect(CRect(12, 7, 13, 8), kBlue);
    }
    EXPECT_EQ(At(12, 7), kBlue);
    EXPECT_EQ(At(13, 7), kRed);
    EXPECT_EQ(At(12, 8), kRed);
    EXPECT_EQ(At(11, 7), kRed);
}

TEST_F(OffscreenTarget, APrintingTargetIsDrawnDirectly) {
    CPrintingDC printer(m_dc);
    {
        COffscreenDC offscreen(&printer);
        EXPECT_EQ(offscreen.GetSafeHdc(), m_dc.GetSafeHdc());
        EXPECT_TRUE(offscreen.IsPrinting());
        offscreen.FillSolidRect(CRect(0, 0, 5, 5), kBlue);
        EXPECT_EQ(At(2, 2), kBlue); // at once
    }
    EXPECT_NE(GetObjectType(m_dc), 0u); // given back, not deleted
    EXPECT_EQ(At(2, 2), kBlue);
}

// The header painted through a printing DC goes straight to it, as on the screen.
TEST_F(FlatHeaderPaint, PaintsThroughAPrintingDCDirectly) {
    const CPicture painted(m_header);
    CClientDC screen(nullptr);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(screen, painted.Width(), painted.Height());
    CSelection keep = memory.Select(bitmap);
    CPrintingDC printer(memory);
    {
        COffscreenDC offscreen(&printer);
        m_header.PaintHeader(&offscreen);
    }
    int differing = 0;
    for (int y = 0; y < painted.Height(); ++y)
        for (int x = 0; x < painted.Width(); ++x)
            differing += GetPixel(memory, x, y) != painted.At(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace
