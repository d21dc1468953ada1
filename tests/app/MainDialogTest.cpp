// The main dialog, created from its real template and driven with real messages through the
// framework's message loop, against a loopback suggestion server of the test's own.
#include "app/MainDialog.h"
#include "framework/Controls.h"
#include "res/resource.h"
#include "tests/support/HttpFixture.h"
#include "tests/support/StandInBrowser.h"
#include "tests/support/SuggestionPage.h"
#include "tests/support/UserInput.h"
#include "tests/support/WindowsTest.h"

#include <commdlg.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace suggestion_page;
using windows_test::ClipboardText;
using windows_test::CWatcher;
using windows_test::MessageBoxText;
using windows_test::PumpPending;
using windows_test::PumpQueuedInput;
using windows_test::PumpUntil;
using windows_test::SetClipboardText;
using windows_test::WaitForDialog;
using windows_test::WaitForMessageBox;

namespace {

const std::string kTargetPrefix = "/d/searchinventory/suggestion/?term=";

using Row = std::vector<std::string>; // rank, keyword, count
using Table = std::vector<Row>;

// Presses a button of a box from the watcher thread. PostMessage, because the box may be
// showing a box of its own that a SendMessage would wait behind.
void PressButton(HWND hBox, int nId) {
    PostMessageA(hBox, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hBox, nId)));
}

// Waits for a Tarvelo message box, keeps its text and presses OK.
std::function<void()> AnswerMessageBox(std::string& text) {
    return [&text] {
        if (HWND hBox = WaitForMessageBox("Tarvelo")) {
            text = MessageBoxText(hBox).GetString();
            PressButton(hBox, IDOK);
        }
    };
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class MainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        m_fixture = std::make_unique<CHttpFixture>(TEST_SERVICE_PORT);
        m_dialog = std::make_unique<CMainDialog>(nullptr);
        AfxGetApp()->m_pMainWnd = m_dialog.get();
        ASSERT_TRUE(m_dialog->Create());
        m_hDlg = m_dialog->GetSafeHwnd();
        m_list.Attach(Item(IDC_RESULT_LIST));
        PumpPending();
    }

    void TearDown() override {
        m_fixture->Release();
        // Let running lookups report before the dialog goes.
        PumpUntil([&] { return !IsWindow(m_hDlg) || !Busy(); }, 5000);
        m_list.Detach();
        if (IsWindow(m_hDlg))
            DestroyWindow(m_hDlg);
        AfxGetApp()->m_pMainWnd = nullptr;
        m_dialog.reset();
        m_fixture.reset();
        PumpPending();
    }

    HWND Item(int nId) const { return GetDlgItem(m_hDlg, nId); }
    void Command(int nId) { SendMessageA(m_hDlg, WM_COMMAND, MAKEWPARAM(nId, 0), 0); }
    void Click(int nId) { SendMessageA(Item(nId), BM_CLICK, 0, 0); }
    void SetText(int nId, const char* pszText) { SetWindowTextA(Item(nId), pszText); }
    std::string Text(int nId) const {
        char text[65536] = {};
        GetWindowTextA(Item(nId), text, sizeof(text));
        return text;
    }
    bool Open() const { return IsWindow(m_hDlg) && !m_dialog->IsModalLoopDone(); }

    // Presses a key on a control the way the keyboard does: posted, then through the loop.
    void Key(int nId, WPARAM key) {
        SetFocus(Item(nId));
        PostMessageA(Item(nId), WM_KEYDOWN, key, 1);
        PostMessageA(Item(nId), WM_KEYUP, key, 0xC0000001);
        PumpPending();
    }

    // Whether the wait cursor shows when the pointer is over window hWnd at hit-test code nHit.
    bool WaitCursorOver(HWND hWnd, UINT nHit = HTCLIENT) {
        SetCursor(nullptr);
        SendMessageA(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd),
                     MAKELPARAM(nHit, WM_MOUSEMOVE));
        return GetCursor() == LoadCursorA(nullptr, IDC_WAIT);
    }
    bool Busy() { return WaitCursorOver(m_hDlg); }

    Table ListRows() const {
        Table table;
        for (int row = 0; row < m_list.GetItemCount(); ++row) {
            table.push_back({m_list.GetItemText(row, 0).GetString(),
                             m_list.GetItemText(row, 1).GetString(),
                             m_list.GetItemText(row, 2).GetString()});
        }
        return table;
    }
    void FillList(const std::vector<std::string>& keywords) {
        m_list.SetRedraw(FALSE); // as the dialog fills it: one paint at the end
        m_list.DeleteAllItems();
        for (size_t i = 0; i < keywords.size(); ++i) {
            const int item = m_list.InsertItem(static_cast<int>(i), std::to_string(i + 1).c_str());
            m_list.SetItemText(item, 1, keywords[i].c_str());
        }
        m_list.SetRedraw(TRUE);
        m_list.Invalidate();
    }

    // Waits for the server to have seen count requests, pumping meanwhile: a worker's notice
    // needs this thread, and the next worker starts only after it.
    bool WaitForRequests(size_t count) {
        return PumpUntil([&] { return m_fixture->RequestCount() >= count; });
    }

    // Types the term and presses Search, then waits until the lookup has reported back.
    void Search(const char* pszTerm) {
        SetText(IDC_KEYWORD, pszTerm);
        const size_t before = m_fixture->RequestCount();
        Click(IDC_SEARCH);
        ASSERT_TRUE(WaitForRequests(before + 1));
        ASSERT_TRUE(PumpUntil([&] { return !Busy(); }));
    }
    void Serve(const std::string& term, const std::string& page) {
        m_fixture->SetReply(kTargetPrefix + term, {page});
    }

    std::unique_ptr<CHttpFixture> m_fixture;
    std::unique_ptr<CMainDialog> m_dialog;
    HWND m_hDlg = nullptr;
    CListCtrl m_list; // the dialog's result list, read through its own messages
};

// Search

TEST_F(MainDialog, SearchFillsTheTableWithTheSeedRowPlacedByItsCount) {
    const suggestion_page::Rows rows = {{"a", "900"}, {"b", "500"}, {"c", "100"}};
    struct Case {
        const char* seedCount;
        Table expected;
    } cases[] = {
        {"600", {{"1", "a", "900"}, {"2", "seed", "600"}, {"3", "b", "500"}, {"4", "c", "100"}}},
        {"500", {{"1", "a", "900"}, {"2", "b", "500"}, {"3", "seed", "500"}, {"4", "c", "100"}}},
        {"50", {{"1", "a", "900"}, {"2", "b", "500"}, {"3", "c", "100"}}},
        {"5000", {{"1", "seed", "5000"}, {"2", "a", "900"}, {"3", "b", "500"}, {"4", "c", "100"}}},
        // 1,234 compares as 1 and shows as it stands.
        {"1,234", {{"1", "a", "900"}, {"2", "b", "500"}, {"3", "c", "100"}}},
    };
    for (const Case& c : cases) {
        Serve("seed", Page(c.seedCount, "seed", rows));
        Search("seed");
        EXPECT_EQ(ListRows(), c.expected) << "seed count " << c.seedCount;
    }
    Serve("seed", Page("50", "seed", {{"a", "1,234"}, {"b", "7"}}));
    Search("seed");
    EXPECT_EQ(ListRows(), (Table{{"1", "seed", "50"}, {"2", "a", "1,234"}, {"3", "b", "7"}}));
}

// The pixels the screen shows in a rectangle of a window's client area, row by row.
std::vector<COLORREF> ScreenPixels(HWND hWnd, const RECT& rect) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC hScreen = GetDC(hWnd);
    HDC hMemory = CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, width, height);
    HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
    BitBlt(hMemory, 0, 0, width, height, hScreen, rect.left, rect.top, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(hMemory, x, y));
    }
    SelectObject(hMemory, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hMemory);
    ReleaseDC(hWnd, hScreen);
    return pixels;
}

// Dark pixels the list shows in the rectangle of its first row, read back from the screen.
int DarkPixelsInFirstRow(HWND hList) {
    UpdateWindow(hList);
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    if (!SendMessageA(hList, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)))
        GetClientRect(hList, &row), row.top = 24, row.bottom = 40; // where the first row would be
    int dark = 0;
    for (const COLORREF color : ScreenPixels(hList, row))
        dark += GetRValue(color) + GetGValue(color) + GetBValue(color) < 200;
    return dark;
}

TEST_F(MainDialog, TheFilledListIsPainted) {
    PumpPending();
    EXPECT_EQ(DarkPixelsInFirstRow(Item(IDC_RESULT_LIST)), 0);
    Serve("x", Page("1", "x", {{"red shoes", "900"}, {"blue shoes", "800"}}));
    Search("x");
    PumpPending();
    EXPECT_GT(DarkPixelsInFirstRow(Item(IDC_RESULT_LIST)), 20);
}

// The windows of this thread that were sent WM_SYSCOLORCHANGE while a CSysColorNotices lived.
std::vector<HWND> g_sysColorNotices;

class CSysColorNotices {
public:
    CSysColorNotices() {
        g_sysColorNotices.clear();
        m_hHook = SetWindowsHookExA(WH_CALLWNDPROC, &Record, nullptr, GetCurrentThreadId());
    }
    ~CSysColorNotices() { UnhookWindowsHookEx(m_hHook); }
    CSysColorNotices(const CSysColorNotices&) = delete;
    CSysColorNotices& operator=(const CSysColorNotices&) = delete;

    static bool Reached(HWND hWnd) {
        return std::count(g_sysColorNotices.begin(), g_sysColorNotices.end(), hWnd) > 0;
    }

private:
    static LRESULT CALLBACK Record(int nCode, WPARAM wParam, LPARAM lParam) {
        const auto* pMessage = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (nCode == HC_ACTION && pMessage->message == WM_SYSCOLORCHANGE)
            g_sysColorNotices.push_back(pMessage->hwnd);
        return CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    HHOOK m_hHook;
};

// The mended fault: the system tells only top-level windows that its colours changed, so the
// flat header kept painting in the old button face until the program started again. The dialog
// now passes the notice on to every window inside it, the platform's own controls too: the
// header repaints in the new face colour (read back from the screen), and in the old one when
// the old colours come back.
TEST_F(MainDialog, SystemColourChangesReachTheHeaderAndEveryControl) {
    const HWND hList = Item(IDC_RESULT_LIST);
    const HWND hHeader = GetDlgItem(hList, 0);
    // The share of the header's pixels the screen shows in a colour: mostly face colour.
    const auto share = [hHeader](COLORREF color) {
        UpdateWindow(hHeader);
        RECT client;
        GetClientRect(hHeader, &client);
        const std::vector<COLORREF> pixels = ScreenPixels(hHeader, client);
        return static_cast<double>(std::count(pixels.begin(), pixels.end(), color)) /
               static_cast<double>(pixels.size());
    };
    const COLORREF oldFace = GetSysColor(COLOR_BTNFACE), newFace = RGB(40, 140, 90);
    ASSERT_GT(share(oldFace), 0.5);
    {
        const CSysColorNotices notices;
        const windows_test::CSysColors changed({{COLOR_BTNFACE, newFace}});
        ASSERT_TRUE(changed.IsSet());
        EXPECT_TRUE(PumpUntil([&] { return share(newFace) > 0.5; }, 3000)) << share(newFace);
        for (int nId : {IDC_KEYWORD, IDC_RESULT_LIST, IDC_TEXT_PANEL, IDC_SEARCH, IDC_EXIT})
            EXPECT_TRUE(CSysColorNotices::Reached(Item(nId))) << nId;
        EXPECT_TRUE(CSysColorNotices::Reached(hHeader));
    }
    EXPECT_TRUE(PumpUntil([&] { return share(oldFace) > 0.5; }, 3000)) << share(oldFace);
    EXPECT_EQ(share(newFace), 0);
}

TEST_F(MainDialog, CountsThatAreNoNumbers) {
    struct Case {
        const char* name;
        std::string page;
        Table expected;
    } cases[] = {
        // No seed row on the page: none in the table.
        {"no seed row",
         "<html>" + KeywordCell("a") + CountCell("5") + "</html>",
         {{"1", "a", "5"}}},
        // "--" keeps the previous row's number; before any number nothing is smaller.
        {"no-data counts",
         Page("50", "seed", {{"a", "--"}, {"b", "900"}, {"c", "--"}, {"d", "10"}}),
         {{"1", "a", "--"},
          {"2", "b", "900"},
          {"3", "c", "--"},
          {"4", "seed", "50"},
          {"5", "d", "10"}}},
    };
    for (const Case& c : cases) {
        Serve("x", c.page);
        Search("x");
        EXPECT_EQ(ListRows(), c.expected) << c.name;
    }
}

TEST_F(MainDialog, EmptyFieldAsksForAKeyword) {
    Serve("x", Page("1", "x", {{"kept", "1"}}));
    Search("x");
    SetText(IDC_KEYWORD, "");
    std::string text;
    {
        CWatcher watcher(AnswerMessageBox(text));
        Click(IDC_SEARCH);
    }
    EXPECT_EQ(text, "Enter Keyword!");
    // The dialog gets its activation back from the closed box asynchronously under Wine.
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Item(IDC_KEYWORD); }, 3000))
        << "focus on " << GetFocus();
    EXPECT_FALSE(Busy());
    EXPECT_EQ(m_fixture->RequestCount(), 1u);
    EXPECT_EQ(ListRows(), (Table{{"1", "kept", "1"}}));
}

TEST_F(MainDialog, EnterInTheKeywordFieldSearches) {
    Serve("red%20shoes", Page("1", "red shoes", {{"red running shoes", "5"}}));
    SetText(IDC_KEYWORD, "red shoes");
    Key(IDC_KEYWORD, VK_RETURN);
    ASSERT_TRUE(WaitForRequests(1));
    ASSERT_TRUE(PumpUntil([&] { return !ListRows().empty(); }));
    EXPECT_EQ(ListRows(), (Table{{"1", "red running shoes", "5"}}));
    EXPECT_TRUE(Open());
}

TEST_F(MainDialog, WaitCursorShowsWhileALookupRuns) {
    EXPECT_FALSE(Busy());
    m_fixture->Hold();
    SetText(IDC_KEYWORD, "x");
    Click(IDC_SEARCH);
    ASSERT_TRUE(WaitForRequests(1));
    for (int nId : {IDC_KEYWORD, IDC_TEXT_PANEL, IDC_SEARCH, IDC_EXIT, IDC_RESULT_LIST})
        EXPECT_TRUE(WaitCursorOver(Item(nId))) << "control " << nId;
    EXPECT_TRUE(WaitCursorOver(m_hDlg));
    EXPECT_FALSE(WaitCursorOver(m_hDlg, HTCAPTION));
    m_fixture->Release();
    ASSERT_TRUE(PumpUntil([&] { return !Busy(); }));
    EXPECT_FALSE(WaitCursorOver(Item(IDC_KEYWORD)));
}

// Every notice is answered, the newest search's rows are the ones that stay, and no record is
// read after its worker has gone, however the waiting workers take their turns.
TEST_F(MainDialog, OverlappingLookupsEndWithTheLastSearchsRows) {
    for (const int lookups : {2, 3, 3, 3}) {
        const size_t before = m_fixture->RequestCount();
        m_fixture->Hold();
        for (int i = 0; i < lookups; ++i) {
            const std::string term = "t" + std::to_string(i);
            Serve(term, Page("1", term, NumberedRows(i + 1)));
            SetText(IDC_KEYWORD, term.c_str());
            Click(IDC_SEARCH);
        }
        ASSERT_TRUE(WaitForRequests(before + 1));
        m_fixture->Release();
        ASSERT_TRUE(WaitForRequests(before + lookups));
        ASSERT_TRUE(PumpUntil([&] {
            return !Busy() && static_cast<int>(ListRows().size()) == lookups;
        })) << lookups
            << " lookups";
        PumpUntil([] { return false; }, 200); // any late notice must not change the table
        EXPECT_EQ(static_cast<int>(ListRows().size()), lookups);
        EXPECT_EQ(ListRows().back()[1], "keyword " + std::to_string(lookups - 1));
    }
}

TEST_F(MainDialog, FirstOfTwoNoticesEmptiesTheListAndClearsTheWaitCursor) {
    FillList({"old"});
    Serve("first", Page("1", "first", NumberedRows(1)));
    m_fixture->SetReply(kTargetPrefix + "second", {Page("1", "second", NumberedRows(2)), 200,
                                                   CHttpFixture::Reply::Framing::Length, 1000});
    m_fixture->Hold();
    SetText(IDC_KEYWORD, "first");
    Click(IDC_SEARCH);
    ASSERT_TRUE(WaitForRequests(1));
    SetText(IDC_KEYWORD, "second");
    Click(IDC_SEARCH);
    m_fixture->Release();
    // The first lookup's notice finds the second still waiting for the lock.
    ASSERT_TRUE(PumpUntil([&] { return ListRows().empty(); }));
    EXPECT_FALSE(Busy());
    ASSERT_TRUE(PumpUntil([&] { return ListRows().size() == 2; }));
    EXPECT_EQ(ListRows()[1][1], "keyword 1");
}

// Text outputs

TEST_F(MainDialog, TextOutputsFromTheKeywordColumn) {
    const std::string tagOpening = "<meta name=\"keywords\" content=\"";
    struct Case {
        std::vector<std::string> keywords;
        std::string metaTags, wordsList, commaList;
    } cases[] = {
        {{"a", "b"}, tagOpening + "a,b\">", "a\r\nb\r\n", "a,b"},
        {{""}, tagOpening + "\">", "\r\n", ""},
        {{"a", "", "b"}, tagOpening + "a,,b\">", "a\r\n\r\nb\r\n", "a,,b"},
        {{"say \"hi\"", "r&b <i>"},
         tagOpening + "say &quot;hi&quot;,r&amp;b &lt;i&gt;\">",
         "say \"hi\"\r\nr&b <i>\r\n",
         "say \"hi\",r&b <i>"},
    };
    for (const Case& c : cases) {
        FillList(c.keywords);
        SetText(IDC_TEXT_PANEL, "typed");
        Click(IDC_META_TAGS);
        EXPECT_EQ(Text(IDC_TEXT_PANEL), c.metaTags);
        SetText(IDC_TEXT_PANEL, "typed");
        Click(IDC_WORDS_LIST);
        EXPECT_EQ(Text(IDC_TEXT_PANEL), c.wordsList);
        SetText(IDC_TEXT_PANEL, "typed");
        Click(IDC_COMMA_LIST);
        EXPECT_EQ(Text(IDC_TEXT_PANEL), c.commaList);
    }
}

TEST_F(MainDialog, TextOutputsOnAnEmptyList) {
    SetText(IDC_TEXT_PANEL, "typed");
    std::string text;
    {
        CWatcher watcher(AnswerMessageBox(text));
        Click(IDC_META_TAGS);
    }
    EXPECT_EQ(text, "Keywords list is empty!");
    EXPECT_EQ(Text(IDC_TEXT_PANEL), "typed");
    for (int nId : {IDC_WORDS_LIST, IDC_COMMA_LIST}) {
        SetText(IDC_TEXT_PANEL, "typed");
        Click(nId);
        EXPECT_EQ(Text(IDC_TEXT_PANEL), "") << nId;
    }
}

TEST_F(MainDialog, ClearAllWhileALookupRuns) {
    m_fixture->SetDefaultReply({Page("1", "x", NumberedRows(2))});
    FillList({"old"});
    SetText(IDC_TEXT_PANEL, "typed");
    m_fixture->Hold();
    SetText(IDC_KEYWORD, "x");
    Click(IDC_SEARCH);
    ASSERT_TRUE(WaitForRequests(1));
    Click(IDC_CLEAR_ALL);
    EXPECT_EQ(Text(IDC_KEYWORD), "");
    EXPECT_EQ(Text(IDC_TEXT_PANEL), "");
    EXPECT_TRUE(ListRows().empty());
    EXPECT_TRUE(Busy());
    m_fixture->Release();
    ASSERT_TRUE(PumpUntil([&] { return ListRows().size() == 2; }));
}

// Buttons, menus and keys

TEST_F(MainDialog, EachMenuCommandDoesWhatItsButtonDoes) {
    struct Pair {
        int button, command;
    } pairs[] = {
        {IDC_META_TAGS, ID_TOOLS_META_TAGS},   {IDC_WORDS_LIST, ID_TOOLS_COLUMN_LIST},
        {IDC_COMMA_LIST, ID_TOOLS_COMMA_LIST}, {IDC_CLEAR_ALL, ID_TOOLS_CLEAR},
        {IDC_COPY_TEXT, ID_TOOLS_COPY},        {IDC_SEARCH, ID_TOOLS_SEARCH},
    };
    m_fixture->SetDefaultReply({Page("1", "x", NumberedRows(3))});
    // What the dialog shows and holds after the command, from the same starting state.
    auto outcome = [&](auto run) {
        FillList({"a", "b"});
        SetText(IDC_KEYWORD, "x");
        SetText(IDC_TEXT_PANEL, "typed");
        SetClipboardText("before");
        const size_t requests = m_fixture->RequestCount();
        run();
        if (m_fixture->RequestCount() > requests || Busy())
            PumpUntil([&] { return !Busy(); });
        std::string state = Text(IDC_KEYWORD) + "|" + Text(IDC_TEXT_PANEL) + "|" + ClipboardText() +
                            "|" + std::to_string(m_fixture->RequestCount() - requests);
        for (const Row& row : ListRows())
            state += "|" + row[1];
        return state;
    };
    for (const Pair& p : pairs) {
        const std::string byButton = outcome([&] { Click(p.button); });
        const std::string byMenu = outcome([&] { Command(p.command); });
        EXPECT_EQ(byButton, byMenu) << "button " << p.button << ", command " << p.command;
        EXPECT_NE(byButton, outcome([] {})) << "button " << p.button << " changed nothing";
    }
}

TEST_F(MainDialog, SaveButtonAndMenuOpenTheSaveAsDialog) {
    for (int nId : {IDC_SAVE_TEXT, ID_FILE_SAVE_TEXT}) {
        FillList({"a"});
        Click(IDC_WORDS_LIST);
        bool shown = false;
        {
            CWatcher watcher([&] {
                if (HWND hSave = WaitForDialog("Save As")) {
                    shown = true;
                    PressButton(hSave, IDCANCEL);
                }
            });
            if (nId == IDC_SAVE_TEXT)
                Click(nId);
            else
                Command(nId);
        }
        EXPECT_TRUE(shown) << nId;
        EXPECT_TRUE(Open());
    }
}

TEST_F(MainDialog, HowTheDialogEnds) {
    struct Case {
        const char* name;
        std::function<void()> act;
        bool staysOpen;
    } cases[] = {
        {"Escape in the keyword field", [this] { Key(IDC_KEYWORD, VK_ESCAPE); }, true},
        {"Escape on a focused button", [this] { Key(IDC_SEARCH, VK_ESCAPE); }, true},
        {"F1", [this] { Key(IDC_KEYWORD, VK_F1); }, true},
        {"Escape in the text panel", [this] { Key(IDC_TEXT_PANEL, VK_ESCAPE); }, false},
        {"close box", [this] { SendMessageA(m_hDlg, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
        {"Exit button", [this] { Click(IDC_EXIT); }, false},
        {"File > Exit", [this] { Command(ID_FILE_EXIT); }, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        c.act();
        PumpPending();
        EXPECT_EQ(Open(), c.staysOpen) << c.name;
    }
}

// Real key presses: Tab, Enter and Escape stay with the focused icon button, which takes every
// key, so the focus stays and the dialog neither clicks its default button nor ends.
TEST_F(MainDialog, KeysStayWithAFocusedButton) {
    SetForegroundWindow(m_hDlg);
    for (const WORD key : {VK_TAB, VK_RETURN, VK_ESCAPE}) {
        SetFocus(Item(IDC_COPY_TEXT));
        user_input::PressKey(key);
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(GetFocus(), Item(IDC_COPY_TEXT)) << key;
        EXPECT_TRUE(Open()) << key;
    }
}

// Each button shows its tooltip from the string table when the real pointer rests on it.
TEST_F(MainDialog, ButtonTooltipShowsItsStringTableText) {
    SetForegroundWindow(m_hDlg);
    RECT rect;
    GetWindowRect(Item(IDC_SEARCH), &rect);
    user_input::MoveMouse({rect.left + 5, rect.top - 5});
    PumpUntil([] { return false; }, 100);
    user_input::MoveMouse({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    HWND hTip = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        hTip = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr);
        while (hTip && !IsWindowVisible(hTip))
            hTip = FindWindowExA(nullptr, hTip, TOOLTIPS_CLASSA, nullptr);
        return hTip != nullptr;
    }));
    char text[128] = {};
    TOOLINFOA info = {};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.hwnd = Item(IDC_SEARCH);
    info.uId = 1;
    info.lpszText = text;
    SendMessageA(hTip, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, "Search Keywords");
    user_input::MoveMouse({rect.left + 5, rect.bottom + 40});
}

// Another program can send the completion notice before any search: there is no worker behind
// it, so it changes nothing but the busy state (it used to read a worker that did not exist).
TEST_F(MainDialog, NoticeBeforeAnySearchChangesOnlyTheBusyState) {
    FillList({"kept"});
    SetText(IDC_TEXT_PANEL, "typed");
    Command(ID_LOOKUP_DONE);
    SendMessageA(m_hDlg, WM_COMMAND, MAKEWPARAM(ID_LOOKUP_DONE, 1), 0);
    PumpPending();
    EXPECT_TRUE(Open());
    EXPECT_FALSE(Busy());
    EXPECT_EQ(ListRows(), (Table{{"1", "kept", ""}}));
    EXPECT_EQ(Text(IDC_TEXT_PANEL), "typed");
}

// The result list, with real input

TEST_F(MainDialog, TabEnterAndEscapeInTheResultListLeaveTheDialogOpen) {
    FillList({"a", "b"});
    user_input::ClickCell(Item(IDC_RESULT_LIST), 0, 1);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Item(IDC_RESULT_LIST); }));
    for (WORD key : {VK_TAB, VK_RETURN, VK_ESCAPE}) {
        user_input::PressKey(key);
        PumpQueuedInput();
        EXPECT_TRUE(Open()) << "key " << key;
        EXPECT_EQ(GetFocus(), Item(IDC_RESULT_LIST)) << "key " << key;
    }
}

TEST_F(MainDialog, TheTextOutputsReadTheSortedListWithoutItsDeletedRow) {
    FillList({"b", "c", "a"});
    HWND hHeader = reinterpret_cast<HWND>(SendMessageA(Item(IDC_RESULT_LIST), LVM_GETHEADER, 0, 0));
    RECT rect;
    SendMessageA(hHeader, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect));
    user_input::ClickAt(hHeader, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return ListRows()[0][1] == "a"; }));
    Click(IDC_WORDS_LIST);
    EXPECT_EQ(Text(IDC_TEXT_PANEL), "a\r\nb\r\nc\r\n");

    user_input::ClickCell(Item(IDC_RESULT_LIST), 1, 1); // selects "b"
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Item(IDC_RESULT_LIST); }));
    user_input::PressKey(VK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return ListRows().size() == 2; }));
    Click(IDC_COMMA_LIST);
    EXPECT_EQ(Text(IDC_TEXT_PANEL), "a,c");
    EXPECT_EQ(m_list.GetColumnWidth(1), 315); // 11 rows or fewer
    EXPECT_TRUE(Open());
}

// The main window grants no edit: its list lacks the edit-labels style and it answers the
// begin-edit request with 0.
TEST_F(MainDialog, NeitherASecondClickNorF2OpensACellEditor) {
    FillList({"a", "b"});
    HWND hList = Item(IDC_RESULT_LIST);
    user_input::ClickCell(hList, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == hList; }));
    user_input::ClickCell(hList, 1, 1);
    user_input::PressKey(VK_F2);
    PumpQueuedInput();
    EXPECT_EQ(GetDlgItem(hList, IDC_CELL_EDIT), nullptr);
    EXPECT_EQ(GetFocus(), hList);
    EXPECT_EQ(ListRows().size(), 2u);
    EXPECT_TRUE(Open());
}

TEST_F(MainDialog, SystemMenuEndsWithTheAboutItem) {
    HMENU hMenu = GetSystemMenu(m_hDlg, FALSE);
    const int count = GetMenuItemCount(hMenu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuState(hMenu, count - 2, MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));
    char text[64] = {};
    GetMenuStringA(hMenu, count - 1, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "&About Tarvelo...");
    EXPECT_EQ(GetMenuItemID(hMenu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));

    for (bool fromSystemMenu : {true, false}) {
        bool shown = false;
        {
            CWatcher watcher([&] {
                if (HWND hAbout = WaitForDialog("About Tarvelo")) {
                    shown = true;
                    PressButton(hAbout, IDOK);
                }
            });
            if (fromSystemMenu)
                SendMessageA(m_hDlg, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            else
                Command(IDM_ABOUTBOX);
        }
        EXPECT_TRUE(shown) << (fromSystemMenu ? "system menu" : "About menu");
        EXPECT_TRUE(Open());
    }
}

TEST_F(MainDialog, HelpOpensTheHelpPage) {
    const char* pszBrowser = getenv("TARVELO_TEST_BROWSER");
    const char* pszOpened = getenv("TARVELO_OPENED_ADDRESSES");
    if (!pszBrowser || !pszOpened)
        GTEST_SKIP() << "no stand-in browser: run under tools/wine-test.sh";
    CStandInBrowser browser(pszBrowser);
    DeleteFileA(pszOpened);
    const std::string kHelpPage =
        "http://127.0.0.1:" + std::to_string(TEST_SERVICE_PORT) + "/help\n";
    Command(ID_HELP_PAGE);
    EXPECT_TRUE(PumpUntil([&] { return ReadFile(pszOpened) == kHelpPage; })) << ReadFile(pszOpened);
    EXPECT_TRUE(Open());
}

// Copy and save

// Drives the Save As dialog from the watcher thread: the name typed, then Save.
std::function<void()> SaveAs(const std::string& name) {
    return [name] {
        if (HWND hSave = WaitForDialog("Save As")) {
            SendMessageA(hSave, CDM_SETCONTROLTEXT, 0x47C, reinterpret_cast<LPARAM>(name.c_str()));
            PressButton(hSave, IDOK);
        }
    };
}

class MainDialogSave : public MainDialog {
protected:
    void SetUp() override {
        MainDialog::SetUp();
        char folder[MAX_PATH];
        GetTempPathA(sizeof(folder), folder);
        m_folder =
            std::string(folder) + "tarvelo-save-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(m_folder.c_str(), nullptr);
    }
    void TearDown() override {
        WIN32_FIND_DATAA found;
        HANDLE hFind = FindFirstFileA((m_folder + "*").c_str(), &found);
        if (hFind != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA((m_folder + found.cFileName).c_str());
            while (FindNextFileA(hFind, &found));
            FindClose(hFind);
        }
        RemoveDirectoryA(m_folder.c_str());
        MainDialog::TearDown();
    }

    // Saves through the real Save As dialog; returns the text of any message box shown.
    std::string Save(const std::string& path) {
        std::string boxText;
        std::atomic<bool> saved{false};
        {
            CWatcher watcher([&] {
                SaveAs(path)();
                // A box comes, if at all, before the click returns.
                if (HWND hBox = WaitForMessageBox("Tarvelo", 10000, &saved)) {
                    boxText = MessageBoxText(hBox).GetString();
                    PressButton(hBox, IDOK);
                }
            });
            Click(IDC_SAVE_TEXT);
            saved = true;
        }
        return boxText;
    }

    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE hFind = FindFirstFileA((m_folder + "*").c_str(), &found);
        if (hFind != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    names.push_back(found.cFileName);
            } while (FindNextFileA(hFind, &found));
            FindClose(hFind);
        }
        return names;
    }

    std::string m_folder;
};

TEST_F(MainDialogSave, CopyTakesTheTypedTextAndSaveThenSavesIt) {
    SetText(IDC_TEXT_PANEL, "typed\r\ntext");
    Click(IDC_COPY_TEXT);
    EXPECT_EQ(ClipboardText(), "typed\r\ntext");
    EXPECT_EQ(Save(m_folder + "copied.txt"), "");
    EXPECT_EQ(ReadFile(m_folder + "copied.txt"), "typed\r\ntext");

    SetText(IDC_TEXT_PANEL, "");
    Click(IDC_COPY_TEXT);
    EXPECT_EQ(ClipboardText(), "");
}

TEST_F(MainDialogSave, SaveWritesTheLastOutputNotLaterTyping) {
    FillList({"a", "b"});
    Click(IDC_WORDS_LIST);
    SetText(IDC_TEXT_PANEL, "typed later");
    EXPECT_EQ(Save(m_folder + "words.txt"), "");
    EXPECT_EQ(ReadFile(m_folder + "words.txt"), "a\r\nb\r\n");
}

TEST_F(MainDialogSave, NothingToSaveEvenWhenThePanelShowsText) {
    SetText(IDC_TEXT_PANEL, "typed");
    std::string text;
    {
        CWatcher watcher(AnswerMessageBox(text));
        Click(IDC_SAVE_TEXT);
    }
    EXPECT_EQ(text, "There is no text to save!");
}

TEST_F(MainDialogSave, ExtensionRule) {
    struct Case {
        const char* name;
        const char* saved;
    } cases[] = {
        {"notes.txt", "notes.txt"},   {"notes.csv", "notes.csv"}, {"notes.html", "notes.html.txt"},
        {"notes.md", "notes.md.txt"}, {"notes", "notes.txt"},     {"a.b", "a.b.txt"},
    };
    FillList({"kw"});
    Click(IDC_COMMA_LIST);
    for (const Case& c : cases) {
        EXPECT_EQ(Save(m_folder + c.name), "") << c.name;
        EXPECT_EQ(ReadFile(m_folder + c.saved), "kw") << c.name;
    }
}

TEST_F(MainDialogSave, ReplacesAnExistingFileWithoutAsking) {
    WriteFile(m_folder + "old.txt", "an older and longer text");
    FillList({"new"});
    Click(IDC_COMMA_LIST);
    EXPECT_EQ(Save(m_folder + "old.txt"), "");
    EXPECT_EQ(ReadFile(m_folder + "old.txt"), "new");
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"old.txt"}));
}

TEST_F(MainDialogSave, PathThatCannotBeCreated) {
    FillList({"kw"});
    Click(IDC_COMMA_LIST);
    EXPECT_EQ(Save(m_folder + "no-such-folder\\x.txt"), "Could not save symbol list file");
    EXPECT_TRUE(FilesInFolder().empty());
}

// A write that fails part-way (the file system is full) reports the framework's error and
// leaves the old file as it was, with no partial file beside it.
TEST_F(MainDialogSave, FailedWriteKeepsTheOldFile) {
    const char* pszFull = getenv("TARVELO_FULL_DIR");
    if (!pszFull || !*pszFull)
        GTEST_SKIP() << "TARVELO_FULL_DIR names no small file system to fill";
    const std::string folder = std::string(pszFull) + "\\";
    WriteFile(folder + "keep.txt", "old text");
    std::vector<std::string> keywords(800, std::string(40, 'k'));
    FillList(keywords);
    Click(IDC_WORDS_LIST);
    for (const std::string& name : {std::string("keep.txt"), std::string("new.txt")}) {
        const std::string text = Save(folder + name);
        EXPECT_EQ(text, "Disk full while accessing " + folder + name + ".") << name;
    }
    EXPECT_EQ(ReadFile(folder + "keep.txt"), "old text");
    WIN32_FIND_DATAA found;
    std::vector<std::string> names;
    HANDLE hFind = FindFirstFileA((folder + "*").c_str(), &found);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileA(hFind, &found));
    FindClose(hFind);
    EXPECT_EQ(names, (std::vector<std::string>{"keep.txt"}));
    DeleteFileA((folder + "keep.txt").c_str());
}

} // namespace
