// The framework's dispatch, binding, threads and reporting, on real windows.
#include "framework/App.h"
#include "framework/Controls.h"
#include "framework/Exception.h"
#include "framework/Thread.h"
#include "tests/support/WindowsTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using windows_test::CWatcher;
using windows_test::MessageBoxIcon;
using windows_test::MessageBoxText;
using windows_test::PumpPending;
using windows_test::PumpUntil;
using windows_test::WaitForMessageBox;

namespace {

// Drives the framework's window, message and thread classes with real windows and real threads,
// then checks what arrived where. The frame fixture binds an object to a top-level window with a
// list inside, sends it clicks and commands, and compares the strings that handlers append to a
// shared vector, so that vector must be cleared before each step. Other tests bind small window
// classes of their own to plain static windows. The reporting tests answer a message box from a
// watcher callback, and the thread tests count worker runs and deletions with interlocked
// counters.
constexpr int kListId = 100;

// Tests compare the whole vector, so a handler that runs in addition to the expected one shows up
// as an extra entry.
std::vector<std::string> g_calls; // what the handlers saw, in order

// A top-level window with a list view child; both are bound to objects below.
HWND CreateFrame() {
    // STATIC is a predefined window class, so no class has to be registered. The caller must
    // destroy the returned window, which takes the list down with it.
    HWND hFrame = CreateWindowExA(0, "STATIC", "frame", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    // Report view is what gives the list a header to click. For a child window the menu parameter
    // carries the control id, which GetDlgItem and the notification row look up.
    CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 200, hFrame,
                    reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
    return hFrame;
}

class CBaseFrame : public CWnd {
protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageEntry entries[] = {
            OnMessage<WM_GETDLGCODE, &CBaseFrame::OnGetDlgCode>(),
            OnCommandId<7, &CBaseFrame::OnSeven>(),
        };
        // The qualified call bypasses virtual dispatch; an unqualified one would come back into
        // this function while its static is still being initialised. Both statics outlive the call
        // because a pointer to the map is returned.
        static const MessageMap map(entries, CWnd::GetMessageMap());
        return &map;
    }
    UINT OnGetDlgCode() {
        g_calls.push_back("base dlgcode");
        // A plain static control would answer DLGC_STATIC (0x100), so a reply of 1 proves that
        // this handler ran.
        return 1;
    }
    void OnSeven() { g_calls.push_back("base seven"); }
};

// Has a row for command 7, as its base does, but none for WM_GETDLGCODE. The first shows a derived
// row winning over the base row, the second a lookup that falls through to the base table.
class CFrame : public CBaseFrame {
protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageEntry entries[] = {
            OnNotifyFrom<kListId, LVN_COLUMNCLICK, &CFrame::OnColumnClick>(),
            OnClicked<5, &CFrame::OnFiveClicked>(),
            OnCommandId<7, &CFrame::OnSeven>(),
        };
        static const MessageMap map(entries, CBaseFrame::GetMessageMap());
        return &map;
    }

private:
    LRESULT OnColumnClick(NMLISTVIEW& info) {
        g_calls.push_back("frame column " + std::to_string(info.iSubItem));
        return 0;
    }
    void OnFiveClicked() { g_calls.push_back("frame five"); }
    void OnSeven() { g_calls.push_back("frame seven"); }
};

// Takes a column click back from the parent through a reflected row. The frame's table has a row
// for the same notification, so a click that logs only the list's entry shows that the parent's
// handler was skipped.
class CReflectingList : public CListCtrl {
protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageEntry entries[] = {
            OnNotifyReflect<LVN_COLUMNCLICK, &CReflectingList::OnColumnClick>(),
        };
        static const MessageMap map(entries, CListCtrl::GetMessageMap());
        return &map;
    }

private:
    LRESULT OnColumnClick(NMLISTVIEW& info) {
        g_calls.push_back("list column " + std::to_string(info.iSubItem));
        return 0;
    }
};

// Clicks the list's header on a column, as the mouse does.
void ClickColumn(CListCtrl& list, int column) {
    HWND hHeader = list.GetHeaderCtrl();
    RECT item{};
    SendMessageA(hHeader, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&item));
    // Aims at the middle of the header item, away from the dividers that start a resize. With two
    // columns of 100 pixels, column 1 is hit at about x = 150.
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    // Button down and up at the same point make a click rather than a drag. Both are sent, not
    // posted, so the column notification has been handled by the time this function returns.
    SendMessageA(hHeader, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(hHeader, WM_LBUTTONUP, 0, at);
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        m_hFrame = CreateFrame();
        ASSERT_TRUE(m_frame.SubclassWindow(m_hFrame));
        HWND hList = GetDlgItem(m_hFrame, kListId);
        m_list.Attach(hList);
        m_list.InsertColumn(0, "a", LVCFMT_LEFT, 100);
        m_list.InsertColumn(1, "b", LVCFMT_LEFT, 100);
        // Releases the list window so that a test can bind the object of its choice to it; a
        // window accepts only one object.
        m_list.Detach();
    }
    void TearDown() override {
        // The window goes while m_frame is still alive, since the fixture's members are destroyed
        // only after TearDown.
        DestroyWindow(m_hFrame);
        PumpPending();
    }

    HWND m_hFrame = nullptr;
    CFrame m_frame;
    CListCtrl m_list;
};

TEST_F(Dispatch, NotificationGoesToTheParentUnlessTheChildTakesItBack) {
    m_list.Attach(GetDlgItem(m_hFrame, kListId));
    ClickColumn(m_list, 1);
    m_list.Detach();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"frame column 1"}));

    g_calls.clear();
    CReflectingList reflecting;
    ASSERT_TRUE(reflecting.SubclassWindow(GetDlgItem(m_hFrame, kListId)));
    ClickColumn(reflecting, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"list column 0"}));
}

TEST_F(Dispatch, CommandRowsMatchIdAndCode) {
    // The row for 5 needs the BN_CLICKED code, so BN_SETFOCUS from the same id logs nothing. The
    // row for 7 matches with code 0 and with code 1, and logs only the derived handler. Id 8 has
    // no row at all.
    const struct {
        WPARAM wParam;
        std::vector<std::string> calls;
    } cases[] = {
        {MAKEWPARAM(5, BN_CLICKED), {"frame five"}},
        {MAKEWPARAM(5, BN_SETFOCUS), {}},
        {MAKEWPARAM(7, 0), {"frame seven"}},
        {MAKEWPARAM(7, 1), {"frame seven"}},
        {MAKEWPARAM(8, 0), {}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        SendMessageA(m_hFrame, WM_COMMAND, c.wParam, 0);
        EXPECT_EQ(g_calls, c.calls) << std::hex << c.wParam;
    }
}

TEST_F(Dispatch, BaseTableAnswersWhatTheDerivedOneLacks) {
    EXPECT_EQ(SendMessageA(m_hFrame, WM_GETDLGCODE, 0, 0), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"base dlgcode"}));
}

// Bound to a window it deletes itself with: the binding must be gone when PostNcDestroy runs.
// Handlers that write down their cracked arguments.
class CCracking : public CWnd {
public:
    std::string m_strSeen;

protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageEntry entries[] = {
            OnMessage<WM_LBUTTONDOWN, &CCracking::OnLButtonDown>(),
            OnMessage<WM_VSCROLL, &CCracking::OnVScroll>(),
            OnMessage<WM_CHAR, &CCracking::OnChar>(),
        };
        static const MessageMap map(entries, CWnd::GetMessageMap());
        return &map;
    }

private:
    void OnLButtonDown(UINT nFlags, CPoint point) {
        m_strSeen =
            std::to_string(nFlags) + " " + std::to_string(point.x) + "," + std::to_string(point.y);
    }
    void OnVScroll(UINT nSBCode, UINT nPos, HWND hScrollBar) {
        m_strSeen =
            std::to_string(nSBCode) + " " + std::to_string(nPos) + (hScrollBar ? " bar" : " own");
    }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        m_strSeen = std::string(1, static_cast<char>(nChar)) + " " + std::to_string(nRepCnt) + " " +
                    std::to_string(nFlags);
    }
};

TEST(Cracking, HandlersGetTheMessagesArgumentsWithSignedPoints) {
    HWND hWnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    CCracking window;
    ASSERT_TRUE(window.SubclassWindow(hWnd));
    // Coordinates are signed 16-bit halves: -5 travels as 0xFFFB and must come back as -5, not
    // 65531. MK_LBUTTON | MK_SHIFT is 1 | 4 = 5. The scroll position 300 sits in the high word,
    // and a zero lParam means no scroll bar control, hence "own". For the character, the low word
    // is the repeat count 3 and the high word 0x1E is 30.
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* seen;
    } cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7), "1 -5,7"},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(300, -2), "5 300,-2"},
        {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), 0, "5 300 own"},
        {WM_CHAR, 'a', MAKELPARAM(3, 0x1E), "a 3 30"},
    };
    for (const Case& c : cases) {
        SendMessageA(hWnd, c.message, c.wParam, c.lParam);
        EXPECT_EQ(window.m_strSeen, c.seen);
    }
    DestroyWindow(hWnd);
    // The object is still alive here, so it was the window's destruction that removed the binding,
    // not the object's destructor.
    EXPECT_EQ(CWnd::FromHandle(hWnd), nullptr);
}

// Must be created with new, because it deletes itself once its window is gone. The flag it sets
// lives outside the object, so it can still be read afterwards.
class CSelfDeleting : public CWnd {
public:
    explicit CSelfDeleting(bool* pDeleted) : m_pDeleted(pDeleted) {}
    ~CSelfDeleting() override { *m_pDeleted = true; }

protected:
    void PostNcDestroy() override {
        // The handle must already be cleared at this point, before the object deletes itself.
        EXPECT_EQ(GetSafeHwnd(), nullptr);
        delete this;
    }

private:
    bool* m_pDeleted;
};

TEST(Binding, DestroyedWindowUnbindsAndRunsPostNcDestroy) {
    HWND hWnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    bool deleted = false;
    auto* pWnd = new CSelfDeleting(&deleted);
    ASSERT_TRUE(pWnd->SubclassWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandle(hWnd), pWnd);
    CWnd second;
    EXPECT_FALSE(second.SubclassWindow(hWnd)) << "a window has one object";
    DestroyWindow(hWnd);
    // From here pWnd dangles, so only the outside flag and the handle lookup are checked.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CWnd::FromHandle(hWnd), nullptr);
}

// Offers every message to PreTranslateMessage; takes those it was told to take.
class CPreTranslating : public CWnd {
public:
    CPreTranslating(const char* pszName, bool take) : m_pszName(pszName), m_bTake(take) {}
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_APP)
            g_calls.push_back(m_pszName);
        // The name is logged before the decision, so a window that takes the message still appears
        // in the calls.
        return m_bTake && pMsg->message == WM_APP;
    }

private:
    const char* m_pszName;
    bool m_bTake;
};

TEST(PreTranslate, WalksFromTheWindowUpToItsTopLevelWindow) {
    for (const bool childTakes : {false, true}) {
        g_calls.clear();
        HWND hFrame = CreateFrame();
        CPreTranslating frame("frame", false);
        CPreTranslating list("list", childTakes);
        frame.SubclassWindow(hFrame);
        list.SubclassWindow(GetDlgItem(hFrame, kListId));
        // The message is built by hand and passed straight to the walk, so no queue or message
        // loop is involved. It is addressed to the list, where the walk starts.
        MSG msg{GetDlgItem(hFrame, kListId), WM_APP, 0, 0, 0, {0, 0}};
        // When the list takes the message the walk returns TRUE and the frame is never asked;
        // otherwise both are asked, list first, and the result is FALSE.
        EXPECT_EQ(CWnd::WalkPreTranslateTree(&msg), childTakes);
        const std::vector<std::string> expected = childTakes
                                                      ? std::vector<std::string>{"list"}
                                                      : std::vector<std::string>{"list", "frame"};
        EXPECT_EQ(g_calls, expected);
        DestroyWindow(hFrame);
    }
}

// A handler's file exception is reported with its own text and the window carries on.
class CFailingWindow : public CWnd {
protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageEntry entries[] = {
            OnCommandId<1, &CFailingWindow::OnFail>(),
        };
        static const MessageMap map(entries, CWnd::GetMessageMap());
        return &map;
    }

private:
    void OnFail() {
        // No file is touched: the cause, system error and path are supplied directly, and the
        // reported text is built from them.
        throw CFileException(CFileException::diskFull, ERROR_DISK_FULL, "Z:\\tmp\\keywords.txt");
    }
};

TEST(Reporting, ExceptionFromAHandlerShowsItsTextAndTheWindowGoesOn) {
    HWND hWnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    CFailingWindow window;
    window.SubclassWindow(hWnd);
    std::string text;
    bool stopIcon = false;
    {
        // The watcher has to exist before the command is sent, because the box holds up that send
        // until IDOK reaches it. The inner scope ends the watcher before the results it writes are
        // read. If no box appears, text stays empty and the checks fail.
        CWatcher watcher([&] {
            if (HWND hBox = WaitForMessageBox("Tarvelo")) {
                text = MessageBoxText(hBox).GetString();
                stopIcon = MessageBoxIcon(hBox) == LoadIconA(nullptr, IDI_HAND);
                PostMessageA(hBox, WM_COMMAND, IDOK, 0);
            }
        });
        SendMessageA(hWnd, WM_COMMAND, 1, 0);
    }
    EXPECT_EQ(text, "Disk full while accessing Z:\\tmp\\keywords.txt.");
    EXPECT_TRUE(stopIcon);
    EXPECT_TRUE(IsWindow(hWnd));
    DestroyWindow(hWnd);
}

TEST(Reporting, MessageBoxOfTypeOkShowsTheExclamationMark) {
    bool exclamation = false;
    {
        CWatcher watcher([&] {
            if (HWND hBox = WaitForMessageBox("Tarvelo")) {
                // System icons are shared, so loading one again yields the same handle and
                // comparing handles is enough.
                exclamation = MessageBoxIcon(hBox) == LoadIconA(nullptr, IDI_EXCLAMATION);
                PostMessageA(hBox, WM_COMMAND, IDOK, 0);
            }
        });
        EXPECT_EQ(AfxMessageBox("Enter Keyword!"), IDOK);
    }
    EXPECT_TRUE(exclamation);
}

// Threads

volatile LONG g_workerRuns = 0;
// Changed from the worker threads with interlocked operations and read by the test after the
// worker's handle is signalled.
volatile LONG g_workersDeleted = 0;

class CCountingThread : public CWinThread {
public:
    static const CRuntimeClass s_runtimeClass;
    ~CCountingThread() override { InterlockedIncrement(&g_workersDeleted); }
    BOOL InitInstance() override {
        InterlockedIncrement(&g_workerRuns);
        return FALSE; // ends the thread through ExitInstance
    }
};
// Gives AfxBeginThread the function that creates the object, and names the base class, which marks
// this as a thread class.
const CRuntimeClass CCountingThread::s_runtimeClass{
    "CCountingThread", &CreateObjectOf<CCountingThread>, RUNTIME_CLASS(CWinThread)};

TEST(Threads, SuspendedUntilResumedAndDeletedWhenEnded) {
    g_workerRuns = g_workersDeleted = 0;
    CWinThread* pThread = AfxBeginThread(RUNTIME_CLASS(CCountingThread), THREAD_PRIORITY_NORMAL, 0,
                                         CREATE_SUSPENDED, nullptr);
    ASSERT_NE(pThread, nullptr);
    HANDLE hThread = nullptr;
    // The thread object deletes itself when the thread ends, so the test waits on a handle of its
    // own. After the resume, pThread must not be used again.
    DuplicateHandle(GetCurrentProcess(), pThread->m_hThread, GetCurrentProcess(), &hThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    // A timeout after 100 ms, with the run count still 0, shows that the thread really started
    // suspended.
    EXPECT_EQ(WaitForSingleObject(hThread, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(g_workerRuns, 0);
    ResumeThread(pThread->m_hThread);
    EXPECT_EQ(WaitForSingleObject(hThread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(hThread);
    EXPECT_EQ(g_workerRuns, 1);
    EXPECT_EQ(g_workersDeleted, 1);
}

TEST(Threads, OnlyThreadClassesAreStarted) {
    // CObject has a runtime class but does not derive from CWinThread, so the result is null
    // instead of a thread.
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CObject)), nullptr);
}

TEST(Threads, WorkerWithoutAMainWindowOfItsOwnAnswersTheApplications) {
    CWnd mainWnd;
    AfxGetApp()->m_pMainWnd = &mainWnd;
    // This thread object is never started; only its choice of main window is tested, first without
    // one and then with its own.
    CWinThread worker;
    EXPECT_EQ(worker.GetMainWnd(), &mainWnd);
    CWnd own;
    worker.m_pMainWnd = &own;
    EXPECT_EQ(worker.GetMainWnd(), &own);
    // The application must not keep a pointer to mainWnd, which is a local that ends with this
    // test.
    AfxGetApp()->m_pMainWnd = nullptr;
}

} // namespace
