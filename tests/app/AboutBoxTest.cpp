// The About box from its real template and its link label, clicked with real input events,
// with the stand-in browser of the test run noting what was opened.
#include "tests/app/AboutBoxTest.h"

#include "controls/StaticLink.h"
#include "framework/Gdi.h"
#include "tests/support/StandInBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using windows_test::PumpUntil;

namespace {

std::string ReadFile(const char* pszPath) {
    std::ifstream in(pszPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many pixels of the label's own painting (WM_PRINTCLIENT) have the colour.
int PixelsOf(HWND hLabel, COLORREF crColor) {
    RECT client;
    GetClientRect(hLabel, &client);
    CClientDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(screen, client.right, client.bottom);
    CSelection keep = dc.Select(bitmap);
    dc.FillSolidRect(client, RGB(255, 255, 255));
    SendMessageA(hLabel, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), PRF_CLIENT);
    int count = 0;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x)
            count += GetPixel(dc, x, y) == crColor;
    }
    return count;
}

bool Blue(HWND hLabel) {
    return PixelsOf(hLabel, CStaticLink::s_crNotVisited) > 0 &&
           PixelsOf(hLabel, CStaticLink::s_crVisited) == 0;
}
bool Purple(HWND hLabel) {
    return PixelsOf(hLabel, CStaticLink::s_crVisited) > 0 &&
           PixelsOf(hLabel, CStaticLink::s_crNotVisited) == 0;
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        m_pszBrowser = getenv("TARVELO_TEST_BROWSER");
        m_pszOpened = getenv("TARVELO_OPENED_ADDRESSES");
        if (!m_pszBrowser || !m_pszOpened)
            GTEST_SKIP() << "no stand-in browser: run under tools/wine-test.sh";
        m_browser = std::make_unique<CStandInBrowser>(m_pszBrowser);
        DeleteFileA(m_pszOpened);
    }
    std::string Opened() const { return ReadFile(m_pszOpened); }
    bool WaitForOpened(const std::string& addresses) const {
        return PumpUntil([&] { return Opened() == addresses; }, 5000);
    }

    const char* m_pszBrowser = nullptr;
    const char* m_pszOpened = nullptr;
    std::unique_ptr<CStandInBrowser> m_browser;
};

const std::string kProductPage = "http://127.0.0.1:" + std::to_string(TEST_SERVICE_PORT) + "/about";

TEST_F(AboutBox, LinkOpensTheProductPageNotTheAddressShownAndTurnsPurple) {
    COpenAboutBox about;
    char text[128] = {};
    GetWindowTextA(about.Link(), text, sizeof(text));
    EXPECT_STREQ(text, "http://127.0.0.1:8631/");
    // The template gives the label no SS_NOTIFY: the clicks reach it all the same.
    EXPECT_EQ(GetWindowLongA(about.Link(), GWL_STYLE) & SS_NOTIFY, 0);
    EXPECT_TRUE(Blue(about.Link()));

    user_input::Click(about.Link());
    EXPECT_TRUE(WaitForOpened(kProductPage + "\n")) << Opened();
    EXPECT_TRUE(PumpUntil([&] { return Purple(about.Link()); }, 2000));
    GetWindowTextA(about.Link(), text, sizeof(text));
    EXPECT_STREQ(text, "http://127.0.0.1:8631/");
}

TEST_F(AboutBox, EveryNewBoxStartsBlue) {
    {
        COpenAboutBox about;
        user_input::Click(about.Link());
        ASSERT_TRUE(PumpUntil([&] { return Purple(about.Link()); }, 5000));
        // The browser is started apart: let it finish, so it notes nothing in a later test.
        ASSERT_TRUE(WaitForOpened(kProductPage + "\n")) << Opened();
    }
    COpenAboutBox again;
    EXPECT_TRUE(Blue(again.Link()));
}

// A label of the test's own in the About box: the copyright line, made a link.
class OwnLabel : public AboutBox {
protected:
    HWND Label(int nth) const {
        HWND hWnd = GetWindow(m_about.Box(), GW_CHILD);
        for (int i = 0; hWnd && i < nth; ++i)
            hWnd = GetWindow(hWnd, GW_HWNDNEXT);
        return hWnd;
    }
    COpenAboutBox m_about;
};

TEST_F(OwnLabel, WithNoTargetOpensItsOwnTextAndKeepsIt) {
    HWND hLabel = Label(2); // icon, version, copyright
    SetWindowTextA(hLabel, "http://127.0.0.1:1/own");
    CStaticLink link(nullptr, FALSE);
    ASSERT_TRUE(link.SubclassWindow(hLabel));
    user_input::Click(hLabel);
    ASSERT_TRUE(WaitForOpened("http://127.0.0.1:1/own\n")) << Opened();
    EXPECT_EQ(std::string(link.GetTarget()), "http://127.0.0.1:1/own");
    SetWindowTextA(hLabel, "http://127.0.0.1:1/changed");
    // Past the double-click time, so the next press is a click of its own (the static's class
    // makes a quick second press a double click, which the label does not take as a click).
    windows_test::PumpUntil([] { return false; }, GetDoubleClickTime() + 100);
    user_input::Click(hLabel);
    EXPECT_TRUE(WaitForOpened("http://127.0.0.1:1/own\nhttp://127.0.0.1:1/own\n")) << Opened();
}

// The beep itself cannot be observed here; what can is that nothing else changes.
TEST_F(OwnLabel, FailedOpenKeepsTheBlueAndTheTarget) {
    HWND hLabel = Label(2);
    CStaticLink link("Z:\\no such folder\\no such file.tarvelo-none", FALSE);
    ASSERT_TRUE(link.SubclassWindow(hLabel));
    EXPECT_LE(reinterpret_cast<UINT_PTR>(link.OpenTarget()), 32u);
    user_input::Click(hLabel);
    windows_test::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(Blue(hLabel));
    EXPECT_EQ(std::string(link.GetTarget()), "Z:\\no such folder\\no such file.tarvelo-none");
    EXPECT_EQ(Opened(), "");
}

TEST_F(OwnLabel, EmptyTargetAndEmptyTextDoNothing) {
    HWND hLabel = Label(2);
    SetWindowTextA(hLabel, "");
    CStaticLink link(nullptr, FALSE);
    ASSERT_TRUE(link.SubclassWindow(hLabel));
    EXPECT_EQ(link.OpenTarget(), nullptr);
    SendMessageA(hLabel, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageA(hLabel, WM_LBUTTONUP, 0, 0);
    windows_test::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Opened(), "");
}

// The colour message the box gets about a label: on a text label the link's font, colour and
// no background; on the icon the box's own answer.
TEST_F(OwnLabel, LinkOnAnIconStaticLeavesTheColoursToTheParent) {
    CClientDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    const auto colourMessage = [&](HWND hStatic) {
        SetTextColor(dc, RGB(1, 2, 3));
        return SendMessageA(m_about.Box(), WM_CTLCOLORSTATIC,
                            reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                            reinterpret_cast<LPARAM>(hStatic));
    };
    HWND hIcon = Label(0);
    ASSERT_EQ(GetWindowLongA(hIcon, GWL_STYLE) & 0xFF, SS_ICON);
    const LRESULT parentsOwn = colourMessage(hIcon);
    const COLORREF parentsColour = GetTextColor(dc);
    CStaticLink iconLink(nullptr, FALSE);
    ASSERT_TRUE(iconLink.SubclassWindow(hIcon));
    EXPECT_EQ(colourMessage(hIcon), parentsOwn);
    EXPECT_EQ(GetTextColor(dc), parentsColour);

    EXPECT_EQ(colourMessage(m_about.Link()), reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(GetTextColor(dc), CStaticLink::s_crNotVisited);
    LOGFONTA font = {};
    GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof(font), &font);
    EXPECT_EQ(font.lfUnderline, 1);
}

// Wine has no winhlp32.exe with cursors in the Windows directory (the test makes sure): the
// label keeps the cursor it found. The hand cursor is hand_cursor_test's, in a process of its
// own, since the one attempt to load it is made once per process.
TEST(AboutBoxCursor, OrdinaryCursorWithoutTheHelpProgram) {
    char szPath[MAX_PATH];
    GetWindowsDirectoryA(szPath, MAX_PATH);
    lstrcatA(szPath, "\\winhlp32.exe");
    if (GetFileAttributesA(szPath) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << szPath << " exists";
    COpenAboutBox about;
    const HCURSOR hCursor = CursorOverTheLink(about);
    EXPECT_EQ(hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(HotspotOf(hCursor).x, kStandInHandHotspot.x);
}

} // namespace
