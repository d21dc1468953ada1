// The icon button on a real push button of a real window: what it paints, read back from the
// pixels of its own WM_PRINTCLIENT painting; hover, capture and clicks with real input events;
// its tooltip.
#include "controls/IconButton.h"

#include "tests/support/UserInput.h"
#include "tests/support/WindowsTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using windows_test::PumpPending;
using windows_test::PumpUntil;

namespace {

constexpr int kButtonId = 100;
constexpr int kWidth = 100, kHeight = 24;

// Pumps for a bounded time, for the checks that something does not happen.
void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

// The button's parent: a top-level window that counts the button's clicks.
class CParent : public CWnd {
public:
    int m_nClicks = 0;

    const MessageMap* GetMessageMap() const override {
        static const MessageEntry entries[] = {
            OnClicked<kButtonId, &CParent::OnClick>(),
        };
        static const MessageMap map(entries, CWnd::GetMessageMap());
        return &map;
    }

private:
    void OnClick() { ++m_nClicks; }
};

const char* ParentClass() {
    static const char* pszClass = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = "IconButtonTestParent";
        RegisterClassA(&wc);
        return wc.lpszClassName;
    }();
    return pszClass;
}

// A solid square icon of one colour. As an icon its hotspot is its centre; as a cursor image
// (bIcon FALSE) it has the hotspot given.
HICON SquareIcon(int size, COLORREF crColor, BOOL bIcon = TRUE, POINT hotspot = {0, 0}) {
    CClientDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap color, mask;
    color.CreateCompatibleBitmap(screen, size, size);
    mask.Attach(CreateBitmap(size, size, 1, 1, nullptr));
    {
        CSelection keep = dc.Select(color);
        dc.FillSolidRect(CRect(0, 0, size, size), crColor);
    }
    {
        CSelection keep = dc.Select(mask);
        dc.FillSolidRect(CRect(0, 0, size, size), RGB(0, 0, 0)); // opaque everywhere
    }
    ICONINFO info = {bIcon, static_cast<DWORD>(hotspot.x), static_cast<DWORD>(hotspot.y), mask,
                     color};
    return CreateIconIndirect(&info);
}

// A picture of the button as it paints itself.
class CPicture {
public:
    explicit CPicture(HWND hButton) {
        CClientDC screen(nullptr);
        m_dc.CreateCompatibleDC(&screen);
        m_bitmap.CreateCompatibleBitmap(screen, kWidth, kHeight);
        m_keep = m_dc.Select(m_bitmap);
        m_dc.FillSolidRect(CRect(0, 0, kWidth, kHeight), RGB(1, 2, 3));
        SendMessageA(hButton, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc.GetSafeHdc()),
                     PRF_CLIENT);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // The smallest rectangle holding every pixel for which pick holds; empty if none does.
    template <class Pick> CRect Bounds(Pick pick) const {
        CRect bounds(kWidth, kHeight, 0, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (!pick(At(x, y)))
                    continue;
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
        }
        return bounds.left < bounds.right ? bounds : CRect();
    }
    CRect BoundsOf(COLORREF crColor) const {
        return Bounds([crColor](COLORREF cr) { return cr == crColor; });
    }
    bool Has(COLORREF crColor) const { return !BoundsOf(crColor).IsRectEmpty(); }
    // The left column, top row, right column and bottom row are each all of one colour.
    bool Frame(COLORREF crLeftTop, COLORREF crRightBottom, int inset = 0) const {
        const int l = inset, t = inset, r = kWidth - 1 - inset, b = kHeight - 1 - inset;
        for (int y = t; y < b; ++y) {
            if (At(l, y) != crLeftTop || At(r, y + 1) != crRightBottom)
                return false;
        }
        for (int x = l; x < r; ++x) {
            if (At(x, t) != crLeftTop || At(x + 1, b) != crRightBottom)
                return false;
        }
        return true;
    }

private:
    CDC m_dc;
    CBitmap m_bitmap;
    CSelection m_keep;
};

const COLORREF kRed = RGB(255, 0, 0);

class IconButton : public ::testing::Test {
protected:
    void SetUp() override { Make("Go", BS_PUSHBUTTON); }

    void Make(const char* pszCaption, DWORD dwButtonStyle) {
        Destroy();
        m_parent = std::make_unique<CParent>();
        ASSERT_TRUE(m_parent->CreateEx(0, ParentClass(), "Icon button test",
                                       WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 340, 200),
                                       nullptr, 0));
        m_hButton = CreateWindowExA(
            0, "BUTTON", pszCaption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | dwButtonStyle, 50, 40,
            kWidth, kHeight, *m_parent, reinterpret_cast<HMENU>(kButtonId), nullptr, nullptr);
        SendMessageA(m_hButton, WM_SETFONT,
                     reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        m_button = std::make_unique<CIconButton>();
        ASSERT_TRUE(m_button->SubclassWindow(m_hButton));
        m_button->SetIcons(m_hRed, m_hRed);
        SetForegroundWindow(*m_parent);
        PumpPending();
    }
    void Destroy() {
        if (m_parent && m_parent->GetSafeHwnd())
            m_parent->DestroyWindow();
        m_button.reset();
        m_parent.reset();
    }
    void TearDown() override {
        ReleaseCapture();
        Destroy();
        DestroyIcon(m_hRed);
    }

    CPicture Picture() const { return CPicture(m_hButton); }
    POINT ScreenPoint(HWND hWnd, int x, int y) const {
        POINT point{x, y};
        ClientToScreen(hWnd, &point);
        return point;
    }
    POINT OnButton() const { return ScreenPoint(m_hButton, kWidth / 2, kHeight / 2); }
    POINT OffButton() const { return ScreenPoint(*m_parent, 10, 10); }
    bool Raised() const {
        return Picture().Frame(GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    // Moves the real pointer and waits until the button has seen the move where it has the
    // capture or is under the pointer (then the condition decides), or for a bound.
    bool MoveAndWait(POINT screen, const std::function<bool()>& done) {
        user_input::MoveMouse(screen);
        return PumpUntil(done, 3000);
    }

    HICON m_hRed = SquareIcon(16, kRed);
    std::unique_ptr<CParent> m_parent;
    std::unique_ptr<CIconButton> m_button;
    HWND m_hButton = nullptr;
};

// Drawing

TEST_F(IconButton, IconThreePixelsFromTheLeftAndTheCaptionCentredInTheRest) {
    const CPicture picture = Picture();
    EXPECT_EQ(picture.BoundsOf(kRed), CRect(3, 4, 19, 20)); // (24 - 16) / 2 = 4
    const CRect text = picture.BoundsOf(GetSysColor(COLOR_BTNTEXT));
    ASSERT_FALSE(text.IsRectEmpty());
    // Centred between the icon's right edge (3 + 16) and the item's right edge, give or take
    // the rounding of the measured text against its inked pixels.
    EXPECT_NEAR((text.left + text.right) / 2.0, (19 + kWidth) / 2.0, 2.5);
    EXPECT_NEAR((text.top + text.bottom) / 2.0, kHeight / 2.0, 2.5);
    // Flat and not hot: no frame.
    EXPECT_EQ(picture.At(0, 10), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(picture.At(kWidth - 1, 10), GetSysColor(COLOR_BTNFACE));
}

TEST_F(IconButton, EmptyCaptionCentresTheIcon) {
    Make("", BS_PUSHBUTTON);
    EXPECT_EQ(Picture().BoundsOf(kRed), CRect(42, 4, 58, 20)); // (100 - 16) / 2 = 42
}

TEST_F(IconButton, PressedMovesIconAndCaptionOnePixelAndSinksTheFrame) {
    const CPicture normal = Picture();
    SendMessageA(m_hButton, BM_SETSTATE, TRUE, 0);
    const CPicture pressed = Picture();
    CRect moved = normal.BoundsOf(kRed);
    moved.OffsetRect(1, 1);
    EXPECT_EQ(pressed.BoundsOf(kRed), moved);
    CRect text = normal.BoundsOf(GetSysColor(COLOR_BTNTEXT));
    text.OffsetRect(1, 1);
    EXPECT_EQ(pressed.BoundsOf(GetSysColor(COLOR_BTNTEXT)), text);
    EXPECT_TRUE(pressed.Frame(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)));
}

TEST_F(IconButton, DisabledIsEmbossed) {
    EnableWindow(m_hButton, FALSE);
    const CPicture picture = Picture();
    // Icon and caption are drawn in the embossing colours, neither in their own.
    EXPECT_FALSE(picture.Has(kRed));
    EXPECT_FALSE(picture.Has(GetSysColor(COLOR_BTNTEXT)));
    EXPECT_TRUE(picture.Has(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_TRUE(picture.Has(GetSysColor(COLOR_BTNHIGHLIGHT)));
}

// The size comes from the hotspot: an 16 by 16 image with its hotspot at (4, 3) is placed, and
// drawn, as an 8 by 6 one.
TEST_F(IconButton, IconWithAnOffCentreHotspotIsPlacedAsTwiceTheHotspot) {
    HICON hOffCentre = SquareIcon(16, kRed, FALSE, {4, 3});
    m_button->SetIcons(hOffCentre, hOffCentre);
    const CPicture picture = Picture();
    EXPECT_EQ(picture.BoundsOf(kRed).TopLeft(), CPoint(3, 9)); // (24 - 6) / 2 = 9
    const CRect text = picture.BoundsOf(GetSysColor(COLOR_BTNTEXT));
    EXPECT_NEAR((text.left + text.right) / 2.0, (11 + kWidth) / 2.0, 2.5);
    DestroyIcon(hOffCentre);
}

TEST_F(IconButton, SameIconInEveryStateFromOneResource) {
    // The program's Search icon, loaded as the main dialog loads it.
    m_button->LoadIcons(137, 0);
    const CPicture normal = Picture();
    SendMessageA(m_hButton, BM_SETSTATE, TRUE, 0);
    const CPicture pressed = Picture();
    for (int y = 4; y < 20; ++y) {
        for (int x = 3; x < 19; ++x)
            ASSERT_EQ(normal.At(x, y), pressed.At(x + 1, y + 1)) << x << "," << y;
    }
}

TEST_F(IconButton, ThreeDimensionalLookFramesAndFocus) {
    m_button->SetFlatStyle(FALSE);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const CPicture raised = Picture();
    EXPECT_TRUE(raised.Frame(GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(raised.At(1, 10), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(raised.At(kWidth - 2, 10), GetSysColor(COLOR_BTNSHADOW));

    SendMessageA(m_hButton, BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(Picture().Frame(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW)));
    SendMessageA(m_hButton, BM_SETSTATE, FALSE, 0);

    // Focused: a black frame, the look one pixel inside it, the dotted focus rectangle four
    // pixels inside the item.
    SetFocus(m_hButton);
    const CPicture focused = Picture();
    EXPECT_TRUE(focused.Frame(RGB(0, 0, 0), RGB(0, 0, 0)));
    EXPECT_TRUE(focused.Frame(GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW), 1));
    // Looked for on the right, away from the icon: its right edge is the column 5 pixels in.
    const int focusRight = kWidth - 5;
    int dotted = 0;
    for (int y = 5; y < kHeight - 5; ++y) {
        dotted += focused.At(focusRight, y) != face;
        EXPECT_EQ(focused.At(focusRight + 1, y), face) << y;
    }
    EXPECT_GT(dotted, 0);
    // The flat look draws no focus rectangle.
    m_button->SetFlatStyle(TRUE);
    const CPicture flat = Picture();
    for (int y = 5; y < kHeight - 5; ++y)
        EXPECT_EQ(flat.At(focusRight, y), face) << y;
}

TEST_F(IconButton, DefaultPushButtonGetsTheBlackFrameInTheThreeDimensionalLook) {
    Make("Go", BS_DEFPUSHBUTTON);
    EXPECT_TRUE(m_button->IsDefaultButton());
    m_button->SetFlatStyle(FALSE);
    EXPECT_TRUE(Picture().Frame(RGB(0, 0, 0), RGB(0, 0, 0)));
}

// The system tells the top-level parent of a colour change, which passes it on to the button.
TEST_F(IconButton, SystemColourChangeRepaintsInTheNewColours) {
    const COLORREF face = RGB(40, 140, 90), text = RGB(0, 0, 160);
    {
        const windows_test::CSysColors changed({{COLOR_BTNFACE, face}, {COLOR_BTNTEXT, text}});
        ASSERT_TRUE(changed.IsSet());
        EXPECT_EQ(m_button->GetNormalBkColor(), face);
        EXPECT_EQ(m_button->GetHotBkColor(), face);
        EXPECT_EQ(m_button->GetNormalTextColor(), text);
        EXPECT_EQ(m_button->GetHotTextColor(), text);
        const CPicture picture = Picture();
        EXPECT_EQ(picture.At(0, 10), face);
        EXPECT_TRUE(picture.Has(text));
    }
    EXPECT_EQ(m_button->GetNormalBkColor(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(Picture().At(0, 10), GetSysColor(COLOR_BTNFACE));
}

// Hover, with the real pointer

TEST_F(IconButton, EnteringMakesItHotWithTheCaptureAndLeavingEndsIt) {
    ASSERT_TRUE(MoveAndWait(OffButton(), [] { return true; }));
    ASSERT_TRUE(GetActiveWindow());
    EXPECT_TRUE(MoveAndWait(OnButton(), [&] { return GetCapture() == m_hButton; }));
    EXPECT_TRUE(Raised());
    EXPECT_TRUE(MoveAndWait(OffButton(), [&] { return GetCapture() != m_hButton; }));
    EXPECT_FALSE(Raised());
}

TEST_F(IconButton, EnteringWithTheLeftButtonDownDoesNotMakeItHot) {
    ASSERT_TRUE(MoveAndWait(OffButton(), [] { return true; }));
    user_input::PressLeftButton();
    user_input::MoveMouse(OnButton());
    PumpFor(400);
    EXPECT_NE(GetCapture(), m_hButton);
    EXPECT_FALSE(Raised());
    user_input::MoveMouse(OffButton());
    user_input::ReleaseLeftButton();
    PumpFor(100);
}

// Another thread's window takes the activation: this thread then has no active window.
TEST_F(IconButton, EnteringWhileNoWindowOfTheThreadIsActiveDoesNotMakeItHot) {
    ASSERT_TRUE(MoveAndWait(OffButton(), [] { return true; }));
    HANDLE hDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HWND hOther = nullptr;
    {
        windows_test::CWatcher other([&] {
            HWND hWnd = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 600, 500, 50,
                                        50, nullptr, nullptr, nullptr, nullptr);
            SetForegroundWindow(hWnd);
            hOther = hWnd;
            while (MsgWaitForMultipleObjects(1, &hDone, FALSE, 5000, QS_ALLINPUT) ==
                   WAIT_OBJECT_0 + 1) {
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&msg);
            }
            DestroyWindow(hWnd);
        });
        ASSERT_TRUE(PumpUntil([&] { return hOther && !GetActiveWindow(); }, 3000));
        user_input::MoveMouse(OnButton());
        PumpFor(400);
        EXPECT_NE(GetCapture(), m_hButton);
        EXPECT_FALSE(Raised());
        SetEvent(hDone);
    }
    CloseHandle(hDone);
}

// A capture taken by another window is let go at once, and the button stays hot until the
// pointer enters and leaves it again.
TEST_F(IconButton, LostCaptureKeepsItHot) {
    ASSERT_TRUE(MoveAndWait(OffButton(), [] { return true; }));
    ASSERT_TRUE(MoveAndWait(OnButton(), [&] { return GetCapture() == m_hButton; }));
    SetCapture(*m_parent);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(Raised());
    user_input::MoveMouse(ScreenPoint(m_hButton, 10, 10));
    ASSERT_TRUE(PumpUntil([&] { return GetCapture() == m_hButton; }, 3000));
    EXPECT_TRUE(MoveAndWait(OffButton(), [&] { return GetCapture() != m_hButton; }));
    EXPECT_FALSE(Raised());
}

// The mended fault: under Wine a button holding the capture hears no move once the user's
// pointer is off every window of the program, so a pointer leaving straight from the button
// left it raised until the pointer came back. The platform's leave notice now ends the hover
// there too. An injected move is handed to the capture wherever it goes, so both ways of
// leaving are tried.
TEST_F(IconButton, LeavingStraightOffEveryWindowOfTheProgramEndsTheHotState) {
    const struct {
        const char* pszHow;
        std::function<bool(POINT)> move;
    } ways[] = {
        {"injected input", [](POINT pt) { return user_input::MoveMouse(pt), true; }},
        {"the window system's own pointer", &user_input::MoveWindowSystemPointer},
    };
    const POINT outside = ScreenPoint(*m_parent, 700, 500); // the parent is 300 by 160
    DWORD processId = 0;
    GetWindowThreadProcessId(WindowFromPoint(outside), &processId);
    ASSERT_NE(processId, GetCurrentProcessId());
    for (const auto& way : ways) {
        ASSERT_TRUE(MoveAndWait(OffButton(), [] { return true; })) << way.pszHow;
        ASSERT_TRUE(MoveAndWait(OnButton(), [&] { return GetCapture() == m_hButton; }))
            << way.pszHow;
        ASSERT_TRUE(Raised()) << way.pszHow;
        ASSERT_TRUE(way.move(outside)) << way.pszHow;
        const auto pointerOutside = [&] {
            POINT now = {};
            return GetCursorPos(&now) && now.x == outside.x && now.y == outside.y;
        };
        EXPECT_TRUE(PumpUntil(pointerOutside, 3000)) << way.pszHow;
        EXPECT_TRUE(PumpUntil([&] { return !Raised(); }, 3000)) << way.pszHow;
        EXPECT_NE(GetCapture(), m_hButton) << way.pszHow;
    }
}

TEST_F(IconButton, LosingTheFocusEndsTheHotState) {
    ASSERT_TRUE(MoveAndWait(OffButton(), [] { return true; }));
    SetFocus(m_hButton);
    ASSERT_TRUE(MoveAndWait(OnButton(), [&] { return GetCapture() == m_hButton; }));
    SetFocus(*m_parent);
    EXPECT_FALSE(Raised());
}

TEST_F(IconButton, DoubleClickGivesTwoClicks) {
    ASSERT_TRUE(MoveAndWait(OnButton(), [&] { return GetCapture() == m_hButton; }));
    for (int i = 0; i < 2; ++i) {
        user_input::PressLeftButton();
        user_input::ReleaseLeftButton();
    }
    EXPECT_TRUE(PumpUntil([&] { return m_parent->m_nClicks == 2; }, 3000)) << m_parent->m_nClicks;
    PumpFor(200);
    EXPECT_EQ(m_parent->m_nClicks, 2);
}

// Tooltip

// The tooltip windows with a tool of the button's. (A popup's owner is always a top-level
// window, so the system makes the button's parent the owner of the button's tooltip.)
std::vector<HWND> TooltipsOf(HWND hButton) {
    std::vector<HWND> tips;
    for (HWND hWnd = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); hWnd;
         hWnd = FindWindowExA(nullptr, hWnd, TOOLTIPS_CLASSA, nullptr)) {
        TOOLINFOA info = {};
        info.cbSize = TTTOOLINFOA_V2_SIZE;
        if (SendMessageA(hWnd, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&info)) &&
            info.hwnd == hButton)
            tips.push_back(hWnd);
    }
    return tips;
}

std::string TipText(HWND hTip, HWND hButton) {
    char text[256] = {};
    TOOLINFOA info = {};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.hwnd = hButton;
    info.uId = 1;
    info.lpszText = text;
    SendMessageA(hTip, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&info));
    return text;
}

TEST_F(IconButton, SecondTextChangesTheOneTool) {
    const CString first("first"), second("second");
    m_button->SetTipText(&first, TRUE);
    m_button->SetTipText(&second, TRUE);
    const std::vector<HWND> tips = TooltipsOf(m_hButton);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(SendMessageA(tips[0], TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(TipText(tips[0], m_hButton), "second");
}

TEST_F(IconButton, MissingStringCreatesNoTooltip) {
    m_button->SetTipText(9999u, TRUE); // no such string
    m_button->SetTipText(nullptr, TRUE);
    EXPECT_TRUE(TooltipsOf(m_hButton).empty());
}

} // namespace
