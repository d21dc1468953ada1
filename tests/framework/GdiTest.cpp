// The drawing layer and window creation on real device contexts and windows.
#include "framework/Gdi.h"
#include "framework/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 32 by 16 memory picture to draw into and read back.
class CCanvas {
public:
    // The bitmap is made compatible with the screen, not with m_dc: a new memory context holds a
    // one-pixel monochrome bitmap, so a bitmap made from it would be monochrome and lose the
    // colours the tests read back.
    CCanvas() {
        CClientDC screen(nullptr);
        m_dc.CreateCompatibleDC(&screen);
        m_bitmap.CreateCompatibleBitmap(screen, 32, 16);
        m_keepBitmap = m_dc.Select(m_bitmap);
        // A known white ground lets a test tell pixels that a drawing call left alone from those
        // it painted.
        m_dc.FillSolidRect(CRect(0, 0, 32, 16), RGB(255, 255, 255));
    }
    CDC& DC() { return m_dc; }
    COLORREF Pixel(int x, int y) const { return GetPixel(m_dc, x, y); }

private:
    CDC m_dc;
    CBitmap m_bitmap;
    // Declared last, so it is destroyed first and takes m_bitmap out of m_dc before either goes;
    // GDI does not delete a bitmap that is still selected.
    CSelection m_keepBitmap;
};

TEST(Selection, PutsThePreviousObjectBackWhenItEnds) {
    CCanvas canvas;
    HGDIOBJ hBefore = GetCurrentObject(canvas.DC(), OBJ_PEN);
    {
        CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
        CSelection keep = canvas.DC().Select(pen);
        EXPECT_EQ(GetCurrentObject(canvas.DC(), OBJ_PEN), pen.GetSafeHandle());
        EXPECT_EQ(keep.GetPrevious(), hBefore);
        // The pen stays selected across the move, so handing over the duty to restore must not
        // itself restore anything.
        CSelection moved = std::move(keep);
        EXPECT_EQ(GetCurrentObject(canvas.DC(), OBJ_PEN), pen.GetSafeHandle());
    }
    EXPECT_EQ(GetCurrentObject(canvas.DC(), OBJ_PEN), hBefore);
}

TEST(Selection, OfNothingSelectsAndRestoresNothing) {
    CCanvas canvas;
    HGDIOBJ hBefore = GetCurrentObject(canvas.DC(), OBJ_BRUSH);
    {
        CBrush none;
        CSelection keep = canvas.DC().Select(none);
        EXPECT_EQ(keep.GetPrevious(), nullptr);
    }
    EXPECT_EQ(GetCurrentObject(canvas.DC(), OBJ_BRUSH), hBefore);
}

TEST(GdiObject, MovingHandsTheHandleOverAndDeletesItOnce) {
    CPen first(PS_SOLID, 1, RGB(1, 2, 3));
    // Kept as a raw handle because first gives null after the move, and the last check needs the
    // value once the pen is gone.
    HPEN hPen = first;
    CPen second = std::move(first);
    EXPECT_EQ(first.GetSafeHandle(), nullptr);
    EXPECT_EQ(second.GetSafeHandle(), hPen);
    EXPECT_TRUE(second.DeleteObject());
    EXPECT_EQ(GetObjectType(hPen), 0u);
}

TEST(Drawing, Draw3dRectPaintsOneFrameOfTwoColoursInsideTheRectangle) {
    CCanvas canvas;
    const COLORREF light = RGB(255, 255, 0), dark = RGB(0, 0, 128), white = RGB(255, 255, 255);
    // The right and bottom edges are excluded, so the frame covers x 2 to 9 and y 2 to 7. The
    // corners (9, 2) and (2, 7) are dark, which ends the light top row at x 8 and the light left
    // column at y 6.
    canvas.DC().Draw3dRect(CRect(2, 2, 10, 8), light, dark);
    struct Case {
        int x, y;
        COLORREF expected;
    } cases[] = {
        {2, 2, light}, {8, 2, light},  {2, 6, light}, // top row and left column
        {9, 2, dark},  {9, 7, dark},   {2, 7, dark},  // right column and bottom row
        {3, 3, white}, {10, 2, white}, {2, 8, white}, {1, 2, white},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvas.Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(Drawing, FillSolidRectKeepsTheBackgroundColour) {
    CCanvas canvas;
    canvas.DC().SetBkColor(RGB(10, 20, 30));
    canvas.DC().FillSolidRect(CRect(0, 0, 4, 4), RGB(200, 0, 0));
    EXPECT_EQ(canvas.Pixel(3, 3), RGB(200, 0, 0));
    EXPECT_EQ(GetBkColor(canvas.DC()), RGB(10, 20, 30));
}

TEST(Geometry, RectanglesExcludeTheirRightAndBottomEdges) {
    CRect rect(CPoint(1, 2), CSize(3, 4));
    EXPECT_EQ(rect, CRect(1, 2, 4, 6));
    EXPECT_TRUE(rect.PtInRect(CPoint(1, 2)));
    EXPECT_FALSE(rect.PtInRect(CPoint(4, 2)));
    EXPECT_FALSE(rect.PtInRect(CPoint(1, 6)));
    // One unit comes off each side: (1, 2, 4, 6) becomes (2, 3, 3, 5), 1 wide and 2 high.
    rect.DeflateRect(1, 1);
    EXPECT_EQ(rect.Size(), CSize(1, 2));
}

// Records the messages its window receives from the first on.
class CRecorder : public CWnd {
public:
    std::vector<UINT> m_messages;
    bool m_bDeleted = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Recorded before the base class handles it, so messages sent during that handling come
        // later in the list.
        m_messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Only sets a flag, so a recorder on the stack can still be read after its window is gone.
    void PostNcDestroy() override { m_bDeleted = true; }
};

TEST(CreateEx, BindsTheObjectFromTheWindowsFirstMessage) {
    CRecorder recorder;
    ASSERT_TRUE(
        recorder.CreateEx(0, "STATIC", "recorded", WS_POPUP, CRect(0, 0, 50, 20), nullptr, 0));
    ASSERT_NE(recorder.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CWnd::FromHandle(recorder), &recorder);
    ASSERT_FALSE(recorder.m_messages.empty());
    // Windows may ask a top-level window for its size limits before WM_NCCREATE, so either can
    // come first. Both arrive while CreateEx is still running, so binding after it returned would
    // miss them.
    EXPECT_TRUE(recorder.m_messages.front() == WM_GETMINMAXINFO ||
                recorder.m_messages.front() == WM_NCCREATE)
        << recorder.m_messages.front();
    recorder.DestroyWindow();
    EXPECT_TRUE(recorder.m_bDeleted);
    EXPECT_EQ(recorder.GetSafeHwnd(), nullptr);
}

TEST(CreateEx, ChildGetsItsIdAndAFailedCreationLeavesTheObjectFree) {
    CRecorder parent;
    ASSERT_TRUE(parent.CreateEx(0, "STATIC", "", WS_POPUP, CRect(0, 0, 50, 20), nullptr, 0));
    CRecorder child;
    ASSERT_TRUE(child.CreateEx(0, "EDIT", "x", WS_CHILD, CRect(0, 0, 20, 10), parent, 30000));
    EXPECT_EQ(GetDlgCtrlID(child), 30000);
    CRecorder orphan;
    EXPECT_FALSE(orphan.CreateEx(0, "NoSuchClass", "", WS_POPUP, CRect(), nullptr, 0));
    EXPECT_EQ(orphan.GetSafeHwnd(), nullptr);
    // Windows destroys child windows with their parent, so the child's flag is set without a
    // DestroyWindow call on the child.
    parent.DestroyWindow();
    EXPECT_TRUE(child.m_bDeleted);
}

} // namespace
