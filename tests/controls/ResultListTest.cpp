// The result list and its cell editor on a real list view under Wine, in a dialog made from the
// main window's template whose parent grants or refuses edits as a test tells it. Keys and
// clicks are real input events where the dialog manager, the focus or the mouse take part.
#include "controls/CellEdit.h"
#include "tests/controls/TableDialog.h"
#include "tests/support/UserInput.h"
#include "tests/support/WindowsTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Every block the program allocates with new, counted, so a test can see that an editor's
// object is deleted once: neither left behind nor deleted twice.
namespace {
// The count is constant-initialized, so it is ready before a static object's constructor makes the
// first allocation. It is atomic because the operators below may run on more than one thread.
std::atomic<long> g_nLiveBlocks{0};
} // namespace

// The default array and nothrow forms of new end up here too. A size of 0 becomes 1 because
// malloc(0) may return null, which would then be taken for a failed allocation.
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    // Counted after the null check, so a failed allocation leaves the count as it was.
    ++g_nLiveBlocks;
    return p;
}
// Deleting null is legal and counts for nothing; without the check such a delete would push the
// count below the number of live blocks.
void operator delete(void* p) noexcept {
    if (p) {
        --g_nLiveBlocks;
        std::free(p);
    }
}
// The compiler may choose this sized form. Forwarding it means each block is counted down once,
// whichever form is called.
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

using windows_test::ClipboardText;
using windows_test::PumpPending;
using windows_test::PumpUntil;
using windows_test::SetClipboardText;

namespace {

using Row = std::vector<std::string>;
using Table = std::vector<Row>;

std::string Ranked(int n) {
    return std::to_string(n);
}

// Each test gets a fresh dialog, without the edit-labels style unless it calls Reopen. References
// and handles taken from a dialog are stale after Close or Reopen, so the helpers look them up at
// each call.
class ResultList : public ::testing::Test {
protected:
    void SetUp() override { Open(false); }
    void TearDown() override { Close(); }

    // The ASSERT leaves only this function when the dialog cannot be created. The window is
    // brought to the foreground because real keyboard input goes there, and the pump lets the
    // creation messages finish before a test starts.
    void Open(bool bEditLabels) {
        m_dialog = std::make_unique<CTableDialog>(bEditLabels);
        ASSERT_TRUE(m_dialog->Create());
        m_hDlg = m_dialog->GetSafeHwnd();
        SetForegroundWindow(m_hDlg);
        PumpPending();
    }
    // The window goes first, while the C++ object that handles its messages still exists, and the
    // object after it. A second call does no harm: m_dialog is null by then, which is what
    // TearDown meets when a test has closed the dialog itself.
    void Close() {
        if (m_dialog && IsWindow(m_hDlg))
            DestroyWindow(m_hDlg);
        m_dialog.reset();
        PumpPending();
    }
    void Reopen(bool bEditLabels) {
        Close();
        Open(bEditLabels);
    }

    CResultList& List() { return m_dialog->m_list; }
    HWND ListWnd() { return m_dialog->m_list.GetSafeHwnd(); }
    HWND Header() { return List().GetHeaderCtrl(); }
    // Needs the header to be attached to a CFlatHeaderCtrl object. With another kind of CWnd the
    // cast would give null and there would be nothing to dereference.
    CFlatHeaderCtrl& FlatHeader() {
        return *dynamic_cast<CFlatHeaderCtrl*>(CWnd::FromHandle(Header()));
    }
    // Found by its id at each call, so null means that no editor is open. A later editor has the
    // same id: to see one particular editor go, keep its handle and ask IsWindow.
    HWND Editor() { return GetDlgItem(ListWnd(), IDC_CELL_EDIT); }
    // An Enter or Escape that got through to the dialog could hide it or end its modal loop, so
    // both signs are looked at.
    bool DialogOpen() { return IsWindowVisible(m_hDlg) && !m_dialog->IsModalLoopDone(); }

    // Fills the list as the main window does: one paint at the end.
    void Fill(const Table& table, const std::vector<LPARAM>& data = {}) {
        // Each row of the table needs at least one cell, since the first one is read without a
        // check.
        List().SetRedraw(FALSE);
        List().DeleteAllItems();
        for (size_t i = 0; i < table.size(); ++i) {
            const int item = List().InsertItem(static_cast<int>(i), table[i][0].c_str());
            for (size_t k = 1; k < table[i].size(); ++k)
                List().SetItemText(item, static_cast<int>(k), table[i][k].c_str());
            // The data may be shorter than the table, or empty; rows past its end keep the item
            // data they were inserted with.
            if (i < data.size())
                List().SetItemData(item, data[i]);
        }
        List().SetRedraw(TRUE);
        // Changes made while redraw was off leave nothing marked for painting, so the whole list
        // is invalidated once redraw is back on.
        List().Invalidate();
    }
    // n rows: rank i + 1, keyword "keyword i", count.
    void FillNumbered(int n) {
        // The counts are multiples of 7: 0, 7, 14, 21, 28 for five rows. As text, 14 comes before
        // 7, so sorting them as numbers would give another order.
        Table table;
        for (int i = 0; i < n; ++i)
            table.push_back({Ranked(i + 1), "keyword " + std::to_string(i), std::to_string(i * 7)});
        Fill(table);
    }
    // The texts are copied out of the control, so a column read before a sort can be compared with
    // the same column read after it.
    std::vector<std::string> Column(int nColumn) {
        std::vector<std::string> texts;
        for (int row = 0; row < List().GetItemCount(); ++row)
            texts.push_back(List().GetItemText(row, nColumn).GetString());
        return texts;
    }

    // A real click on the header item of a column. Each click lands at another point of the
    // item, so two clicks in a row are never taken for a double click.
    void ClickHeader(int nColumn) {
        RECT rect;
        SendMessageA(Header(), HDM_GETITEMRECT, nColumn, reinterpret_cast<LPARAM>(&rect));
        // The shift runs 10, -10, 10 and so on. Successive clicks on one header item are therefore
        // 20 pixels apart, well over the default double-click width of 4. The item must be wide
        // enough to hold both points.
        m_nClickShift = m_nClickShift == 10 ? -10 : 10;
        user_input::ClickAt(
            Header(), {(rect.left + rect.right) / 2 + m_nClickShift, (rect.top + rect.bottom) / 2});
    }
    void ClickCell(int nRow, int nColumn) { user_input::ClickCell(ListWnd(), nRow, nColumn); }
    // For checks that something did not happen: there is no condition to wait for, so the input
    // already queued is worked off before the test looks.
    void Settle() { windows_test::PumpQueuedInput(); }

    std::unique_ptr<CTableDialog> m_dialog;
    // A copy of the handle, so that Close can ask the system whether the window still exists.
    HWND m_hDlg = nullptr;
    int m_nClickShift = 0;
};

// The expected order, worked out apart from the list. Reversing for a descending sort is enough
// because equal texts look the same in either order; which of the equal rows comes first needs a
// test of its own.
std::vector<std::string> SortedAsBytes(std::vector<std::string> texts, bool ascending) {
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0; // strcmp compares unsigned bytes
    });
    if (!ascending)
        std::reverse(texts.begin(), texts.end());
    return texts;
}

// Sorting

TEST_F(ResultList, ColumnClicksSortAsTextAndReverseWithTheArrowOnTheHeader) {
    FillNumbered(201);
    const std::vector<std::string> ranks = Column(0);
    // Starts as FALSE, so the first check for TRUE cannot pass on a value that GetSortArrow did
    // not write.
    BOOL bAscending = FALSE;

    ClickHeader(0);
    // The ranks start in number order, 1, 2, 3, which differs from their text order, so a change
    // in the column shows that the click took effect.
    ASSERT_TRUE(PumpUntil([&] { return Column(0) != ranks; }, 3000));
    const std::vector<std::string> ascending = Column(0);
    EXPECT_EQ(ascending, SortedAsBytes(ranks, true));
    EXPECT_EQ(std::vector<std::string>(ascending.begin(), ascending.begin() + 5),
              (std::vector<std::string>{"1", "10", "100", "101", "102"}));
    EXPECT_EQ(FlatHeader().GetSortArrow(&bAscending), 0);
    EXPECT_TRUE(bAscending);
    // Each row keeps its cells together.
    for (int row = 0; row < List().GetItemCount(); ++row) {
        // FillNumbered gives rank n the keyword n - 1, so the row that now holds rank 10 must
        // still say "keyword 9".
        const int rank = std::atoi(List().GetItemText(row, 0));
        ASSERT_EQ(List().GetItemText(row, 1), ("keyword " + std::to_string(rank - 1)).c_str());
    }

    ClickHeader(0);
    ASSERT_TRUE(PumpUntil([&] { return Column(0) != ascending; }, 3000));
    // The ranks are all different, so the descending order is exactly the ascending one read
    // backwards.
    std::vector<std::string> reversed(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(Column(0), reversed);
    EXPECT_EQ(FlatHeader().GetSortArrow(&bAscending), 0);
    EXPECT_FALSE(bAscending);

    // Another column starts ascending, and so does the first column again after it.
    for (int nColumn : {2, 0}) {
        const std::vector<std::string> before = Column(nColumn);
        ClickHeader(nColumn);
        // GetSortArrow returns the column and writes the direction through its argument, so the
        // wait also fetches the value checked next.
        ASSERT_TRUE(PumpUntil([&] { return FlatHeader().GetSortArrow(&bAscending) == nColumn; }));
        EXPECT_TRUE(bAscending) << nColumn;
        EXPECT_EQ(Column(nColumn), SortedAsBytes(before, true)) << nColumn;
    }
    // The parent never sees the column clicks.
    EXPECT_EQ(m_dialog->m_nColumnClicksSeen, 0);
}

TEST_F(ResultList, AColumnClickOnNoRowsOrOneRowOnlyMovesTheArrow) {
    for (const Table& table : {Table{}, Table{{"1", "only", "5"}}}) {
        // A new dialog for each table, because the previous round leaves a descending arrow on
        // column 1. The wait for an arrow there would otherwise be over before the click was
        // handled.
        Reopen(false);
        Fill(table);
        BOOL bAscending = FALSE;
        ClickHeader(1);
        ASSERT_TRUE(PumpUntil([&] { return FlatHeader().GetSortArrow(&bAscending) == 1; }));
        EXPECT_TRUE(bAscending);
        ClickHeader(1);
        // The second click leaves the arrow on the same column, so the wait watches the direction
        // instead of the column number.
        ASSERT_TRUE(PumpUntil([&] {
            FlatHeader().GetSortArrow(&bAscending);
            return !bAscending;
        }));
        EXPECT_EQ(Column(1),
                  table.empty() ? std::vector<std::string>{} : std::vector<std::string>{"only"});
    }
}

TEST_F(ResultList, SortRowsOrdersBytesAsUnsignedValues) {
    // The texts go into column 1. The byte 0xE9 is 233 unsigned and belongs after 'z' (122); read
    // as a signed char it is -23 and would come before the capitals.
    struct Case {
        const char* name;
        std::vector<std::string> texts;
    } cases[] = {
        {"bytes above 0x7F after ASCII", {"\xe9t\xe9", "zoo", "\xff", "Apple", "apple", "\x80"}},
        {"case matters, capitals first", {"b", "B", "a", "A"}},
        {"a prefix first", {"abc", "ab", "", "a", "abd"}},
        {"numbers as text", {"9", "10", "1,234", "--", "100", "99"}},
        {"equal texts", {"b", "a", "b", "a", "b"}},
    };
    for (const Case& c : cases) {
        for (const bool ascending : {true, false}) {
            // The other two columns hold the same text in each row, so an order taken from the
            // wrong column would leave the rows unsorted and fail.
            Table table;
            for (const std::string& text : c.texts)
                table.push_back({"r", text, "c"});
            Fill(table);
            EXPECT_TRUE(List().SortRows(1, ascending));
            EXPECT_EQ(Column(1), SortedAsBytes(c.texts, ascending))
                << c.name << (ascending ? ", ascending" : ", descending");
        }
    }
}

TEST_F(ResultList, SortRowsRefusesWhatItCannotSort) {
    Fill({{"3", "c", "x"}, {"1", "a", "y"}, {"2", "b", "z"}});
    // The table has rows 0 to 2 and columns 0 to 2, and high names the last row of the range, not
    // the one after it. That is why 1 to 1 is a single row and 0 to 3 reaches a row that does not
    // exist.
    struct Case {
        int column, low, high;
        BOOL expected;
    } cases[] = {
        {3, 0, -1, FALSE}, {-1, 0, -1, FALSE}, // no such column
        {0, 1, 1, FALSE},  {0, 2, 1, FALSE},   // fewer than two rows
        {0, 0, 3, FALSE},  {0, -1, 2, FALSE},  // rows that do not exist
    };
    for (const Case& c : cases) {
        EXPECT_EQ(List().SortRows(c.column, TRUE, c.low, c.high), c.expected)
            << c.column << " " << c.low << " " << c.high;
        // The order c, a, b is sorted in neither direction, so a refused call that had moved rows
        // all the same would show here.
        EXPECT_EQ(Column(1), (std::vector<std::string>{"c", "a", "b"}));
    }
    // A range sorts only its own rows.
    EXPECT_TRUE(List().SortRows(1, TRUE, 1, 2));
    // Rows 1 and 2 hold a and b, already in order, and the c above them stays. A sort of the whole
    // list would have moved c to the end.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_TRUE(List().SortRows(1, FALSE, 0, 1));
    // Rows 0 and 1 hold c and a, which is already descending, so b stays last although it sorts
    // between them.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_TRUE(List().SortRows(1, TRUE, 0, 1));
    // The same two rows ascending: c and a change places, and b, outside the range, is not merged
    // in.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"a", "c", "b"}));
    Fill({});
    EXPECT_FALSE(List().SortRows(0, TRUE));
}

TEST_F(ResultList, RowsOfEqualTextsAreNeverSwappedWithEachOther) {
    // The second column tells the equal rows apart. The descending run matters most: getting it by
    // reversing an ascending result would give 4, 3, 2, 1.
    for (const bool ascending : {true, false}) {
        Fill({{"x", "1"}, {"x", "2"}, {"x", "3"}, {"x", "4"}});
        EXPECT_TRUE(List().SortRows(0, ascending));
        EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "2", "3", "4"}));
    }
}

TEST_F(ResultList, SelectionFocusStatesAndItemDataTravelWithTheirRows) {
    Fill({{"c", "3"}, {"a", "1"}, {"d", "4"}, {"b", "2"}}, {30, 10, 40, 20});
    // The cut state is included so that a state other than selection and focus is seen to move
    // with its row.
    const UINT kAll = LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT;
    List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);       // c
    List().SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, kAll); // b
    List().SetItemState(2, LVIS_CUT, LVIS_CUT);                 // d
    ASSERT_TRUE(List().SortRows(0, TRUE));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "2", "3", "4"}));
    // In the sorted order a, b, c, d: a had no state, b was selected and focused in row 3, c was
    // selected in row 0 and d was cut in row 2. The item data was given as ten times the number in
    // the second column.
    const UINT expectedStates[] = {0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED, LVIS_CUT};
    const DWORD_PTR expectedData[] = {10, 20, 30, 40};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(List().GetItemState(row, kAll), expectedStates[row]) << row;
        EXPECT_EQ(List().GetItemData(row), expectedData[row]) << row;
    }
    // Asks the control which row has the focus, besides the state bits read row by row above.
    EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 1);
}

// Deleting, with the Delete key pressed as a user presses it

TEST_F(ResultList, DeleteRemovesTheFirstSelectedRowOnly) {
    FillNumbered(15);
    List().SetFocus();
    user_input::PressKey(VK_DELETE);
    Settle();
    EXPECT_EQ(List().GetItemCount(), 15) << "no row selected: nothing deleted";

    // Three rows are selected, but one press may take only row 2. Old row 3 then moves up to row
    // 2, and the selected old rows 5 and 7 become 4 and 6.
    for (int row : {2, 5, 7})
        List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    user_input::PressKey(VK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return List().GetItemCount() == 14; }));
    // The count has already reached 14; working off the remaining input gives a second deletion
    // the chance to show.
    Settle();
    EXPECT_EQ(List().GetItemCount(), 14);
    EXPECT_EQ(List().GetItemText(2, 1), "keyword 3");
    // The first selected row is 4, so the delete did not select the row that moved into the gap.
    EXPECT_EQ(List().GetNextItem(-1, LVNI_SELECTED), 4); // old row 5
    EXPECT_EQ(List().GetColumnWidth(1), 201);
    EXPECT_TRUE(DialogOpen());
}

TEST_F(ResultList, DeletingDownToElevenRowsWidensTheKeywordColumn) {
    // The limit is on the rows left after the delete: 13 becomes 12 and keeps 201 pixels, 12
    // becomes 11 and gets 315.
    struct Case {
        int rows;
        int widthAfter;
    } cases[] = {{13, 201}, {12, 315}, {11, 315}, {2, 315}};
    for (const Case& c : cases) {
        // A widened column stays wide when the list is refilled, so each case needs a new dialog
        // to start from 201 pixels.
        Reopen(false);
        FillNumbered(c.rows);
        List().SetFocus();
        List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        user_input::PressKey(VK_DELETE);
        ASSERT_TRUE(PumpUntil([&] { return List().GetItemCount() == c.rows - 1; })) << c.rows;
        EXPECT_EQ(List().GetColumnWidth(1), c.widthAfter) << c.rows << " rows";
    }
    // The width stays when the list is filled again.
    FillNumbered(30);
    EXPECT_EQ(List().GetColumnWidth(1), 315);
}

TEST_F(ResultList, AHeldDeleteKeyDeletesOneRowPerRepeat) {
    FillNumbered(20);
    List().SetFocus();
    List().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Every row selected, so that every repeat finds one.
    for (int row = 0; row < 20; ++row)
        List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    // Four key-downs on 20 selected rows leave 16. Each takes the first selected row, which is the
    // top one, so keywords 0 to 3 go and "keyword 4" comes to the top.
    user_input::HoldKey(VK_DELETE, 4);
    ASSERT_TRUE(PumpUntil([&] { return List().GetItemCount() == 16; }));
    Settle();
    EXPECT_EQ(List().GetItemCount(), 16);
    EXPECT_EQ(List().GetItemText(0, 1), "keyword 4");
}

TEST_F(ResultList, TabEnterAndEscapeStayInTheList) {
    FillNumbered(3);
    List().SetFocus();
    // By default the dialog manager would move the focus on Tab and close the dialog on Enter or
    // Escape, so the focus and the dialog are both checked after each key.
    for (WORD key : {VK_TAB, VK_RETURN, VK_ESCAPE}) {
        user_input::PressKey(key);
        Settle();
        EXPECT_TRUE(DialogOpen()) << key;
        EXPECT_EQ(GetFocus(), ListWnd()) << key;
    }
}

// Cell hit test

TEST_F(ResultList, HitTestCellFindsTheColumnInDisplayOrder) {
    FillNumbered(3);
    CRect row;
    ASSERT_TRUE(List().GetItemRect(1, &row, LVIR_BOUNDS));
    const int y = (row.top + row.bottom) / 2;
    // The columns are 70, 201 and 70 pixels wide. In the order 0, 1, 2 the boundaries are at 70
    // and 271; in the order 2, 0, 1 they are at 70 and 140. A boundary pixel still counts for the
    // column that ends there.
    struct Case {
        std::vector<int> order;
        int x; // from the row's left edge
        int row, column;
    } cases[] = {
        {{0, 1, 2}, 0, 1, 0},   {{0, 1, 2}, 70, 1, 0}, // the boundary belongs to the left
        {{0, 1, 2}, 71, 1, 1},  {{0, 1, 2}, 271, 1, 1}, {{0, 1, 2}, 272, 1, 2},
        {{2, 0, 1}, 70, 1, 2},  {{2, 0, 1}, 71, 1, 0},  {{2, 0, 1}, 140, 1, 0},
        {{2, 0, 1}, 141, 1, 1}, {{1, 2, 0}, 201, 1, 1}, {{1, 2, 0}, 300, 1, 0},
    };
    for (const Case& c : cases) {
        List().SetColumnOrderArray(3, c.order.data());
        // Starts as -1, so an expected column must have been written by the call.
        int column = -1;
        EXPECT_EQ(List().HitTestCell(CPoint(row.left + c.x, y), &column), c.row)
            << "x " << c.x << ", order " << c.order[0] << c.order[1] << c.order[2];
        EXPECT_EQ(column, c.column) << "x " << c.x;
    }
    // Below the last row: nothing, and column 0.
    CRect last;
    List().GetItemRect(2, &last, LVIR_BOUNDS);
    int column = -1;
    // The bottom of a rectangle lies just outside it: bottom + 2 is below the last row, while
    // bottom - 1, tested further down, is that row's last line of pixels.
    EXPECT_EQ(List().HitTestCell(CPoint(row.left + 100, last.bottom + 2), &column), -1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(List().HitTestCell(CPoint(row.left + 100, last.bottom - 1)), 2);
}

TEST_F(ResultList, HitTestCellCountsAPartlyVisibleLastRow) {
    FillNumbered(50);
    CRect client;
    List().GetClientRect(&client);
    // The count covers fully visible rows only. With the list at its top, the row with that index
    // is therefore the first one not shown whole.
    const int perPage = List().GetCountPerPage();
    CRect partly;
    List().GetItemRect(perPage, &partly, LVIR_BOUNDS);
    // If the list's height were an exact multiple of the row height, no row would show in part and
    // the test would prove nothing, so this is required first.
    ASSERT_LT(partly.top, client.bottom) << "the row below the whole ones shows in part";
    EXPECT_EQ(List().HitTestCell(CPoint(10, client.bottom - 1)), perPage);
    // Scrolled: the rows tested start at the top row.
    List().EnsureVisible(40, FALSE);
    const int top = List().GetTopIndex();
    ASSERT_GT(top, 0);
    CRect first;
    List().GetItemRect(top, &first, LVIR_BOUNDS);
    EXPECT_EQ(List().HitTestCell(CPoint(10, first.top + 1)), top);
}

// The click rule and F2

TEST_F(ResultList, ASecondClickOnTheFocusedRowAsksOnlyWithTheEditLabelsStyle) {
    for (const bool editLabels : {false, true}) {
        Reopen(editLabels);
        // The parent would grant an edit in both runs. When no editor opens without the style, the
        // cause is the missing request and not a refusal.
        m_dialog->m_nAnswer = 2;
        FillNumbered(5);
        ClickCell(1, 0);
        ASSERT_TRUE(PumpUntil([&] { return List().GetNextItem(-1, LVNI_FOCUSED) == 1; }));
        Settle();
        EXPECT_TRUE(m_dialog->Requests().empty()) << "the first click only selects";
        EXPECT_EQ(List().GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
        // The second click goes to another column of the same row: the rule looks at the row, and
        // the edit is for the cell under this click.
        ClickCell(1, 1);
        Settle();
        if (!editLabels) {
            EXPECT_TRUE(m_dialog->Requests().empty());
            EXPECT_EQ(Editor(), nullptr);
            continue;
        }
        ASSERT_EQ(m_dialog->Requests().size(), 1u);
        // The final 9 is the length of "keyword 1".
        EXPECT_EQ(m_dialog->Requests()[0],
                  (CellNote{LVN_BEGINLABELEDITA, IDC_RESULT_LIST, IDC_RESULT_LIST, 1, 1,
                            std::string("keyword 1"), 9}));
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(GetFocus(), Editor());
    }
}

TEST_F(ResultList, AfterARefillTheRememberedRowNumberCounts) {
    Reopen(true);
    m_dialog->m_nAnswer = 2;
    FillNumbered(5);
    ClickCell(2, 0);
    Settle();
    ASSERT_TRUE(m_dialog->Requests().empty());
    // The old rows go, and their selection and focus with them, yet a single click on row 2 is
    // enough for a request. The list goes by the row number it kept from the earlier click.
    FillNumbered(5);
    ClickCell(2, 1);
    Settle();
    ASSERT_EQ(m_dialog->Requests().size(), 1u);
    EXPECT_EQ(m_dialog->Requests()[0].row, 2);
    EXPECT_EQ(m_dialog->Requests()[0].column, 1);
}

TEST_F(ResultList, OnlyTheAnswerTwoGrantsAnEdit) {
    // The answers 1, -1 and 3 would get through a test for any nonzero value; the answer must be
    // exactly 2.
    struct Case {
        LRESULT answer;
        bool opens;
    } cases[] = {{2, true}, {0, false}, {1, false}, {-1, false}, {3, false}};
    for (const Case& c : cases) {
        // A new dialog has no requests recorded and no row remembered from the case before.
        Reopen(true);
        m_dialog->m_nAnswer = c.answer;
        FillNumbered(5);
        ClickCell(3, 0);
        Settle();
        ClickCell(3, 2);
        ASSERT_TRUE(PumpUntil([&] { return !m_dialog->Requests().empty(); })) << c.answer;
        EXPECT_EQ(Editor() != nullptr, c.opens) << "answer " << c.answer;
    }
}

TEST_F(ResultList, F2AsksForTheFirstColumnOfTheFocusedRow) {
    m_dialog->m_nAnswer = 2;
    FillNumbered(5);
    List().SetFocus();
    // No row has the focus: the request names row -1 and no editor opens.
    user_input::PressKey(VK_F2);
    ASSERT_TRUE(PumpUntil([&] { return !m_dialog->Requests().empty(); }));
    EXPECT_EQ(m_dialog->Requests()[0], (CellNote{LVN_BEGINLABELEDITA, IDC_RESULT_LIST,
                                                 IDC_RESULT_LIST, -1, 0, std::string(), 0}));
    Settle();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(GetFocus(), ListWnd());

    // Without the edit-labels style too.
    List().SetItemState(3, LVIS_FOCUSED, LVIS_FOCUSED);
    user_input::PressKey(VK_F2);
    ASSERT_TRUE(PumpUntil([&] { return Editor() != nullptr; }));
    // The refused request for row -1 is still at the front of the list, so the new one is read
    // from the back.
    EXPECT_EQ(m_dialog->Requests().back().row, 3);
    EXPECT_EQ(m_dialog->Requests().back().column, 0);
    EXPECT_EQ(m_dialog->Requests().back().text, std::string("4"));
}

// The cell editor

class CellEditor : public ResultList {
protected:
    // The base class creates the dialog, so it must run before the answer is set and the list
    // filled.
    void SetUp() override {
        ResultList::SetUp();
        m_dialog->m_nAnswer = 2;
        FillNumbered(5);
    }

    // Gives back the window handle, not the object, because the editor deletes itself when the
    // edit ends. IsWindow can still be asked about the handle then. EditCell opens the cell
    // directly, without a request to the parent.
    HWND OpenEditor(int nRow, int nColumn) {
        CCellEdit* pEdit = List().EditCell(nRow, nColumn);
        EXPECT_NE(pEdit, nullptr) << nRow << "," << nColumn;
        return pEdit ? pEdit->GetSafeHwnd() : nullptr;
    }
    // The buffer starts zeroed, so with no editor open the result is an empty string, the same as
    // for an editor without text.
    std::string EditorText() {
        char text[256] = {};
        GetWindowTextA(Editor(), text, sizeof(text));
        return text;
    }
    // The editor's rectangle in the list's client coordinates.
    CRect EditorRect() {
        CRect rect;
        GetWindowRect(Editor(), &rect);
        // The rectangle is passed as two points, its top left and bottom right corners.
        MapWindowPoints(nullptr, ListWnd(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // Adds up the widths of the columns displayed before the one asked for. With widths 70, 201
    // and 70 in the normal order, column 2 runs from 271 to 341. The row's left edge is negative
    // when the list is scrolled sideways, and the result moves with it.
    CRect CellRect(int nRow, int nColumn) {
        CRect rect;
        List().GetItemRect(nRow, &rect, LVIR_BOUNDS);
        int order[3];
        List().GetColumnOrderArray(order, 3);
        for (int index : order) {
            if (index == nColumn)
                break;
            rect.left += List().GetColumnWidth(index);
        }
        rect.right = rect.left + List().GetColumnWidth(nColumn);
        return rect;
    }
    // A fresh device context has the system font, so the list's own font is selected before
    // measuring. The old one goes back in before the context is released.
    int TextWidth(const char* pszText) {
        HDC hDC = GetDC(ListWnd());
        HGDIOBJ hOld =
            SelectObject(hDC, reinterpret_cast<HGDIOBJ>(SendMessageA(ListWnd(), WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32A(hDC, pszText, lstrlenA(pszText), &size);
        SelectObject(hDC, hOld);
        ReleaseDC(ListWnd(), hDC);
        return size.cx;
    }
    bool EditorGone() { return Editor() == nullptr; }
};

TEST_F(CellEditor, OpensOverTheCellWithItsTextSelectedInTheListsFont) {
    HWND hEdit = OpenEditor(2, 1);
    ASSERT_NE(hEdit, nullptr);
    EXPECT_EQ(hEdit, Editor());
    EXPECT_EQ(GetFocus(), hEdit);
    EXPECT_EQ(EditorText(), "keyword 2");
    // Both start at values other than the expected 0 and 9, so the message must have written them.
    DWORD start = 1, end = 0;
    SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 9u);
    EXPECT_EQ(SendMessageA(hEdit, WM_GETFONT, 0, 0), SendMessageA(ListWnd(), WM_GETFONT, 0, 0));
    const LONG style = GetWindowLongA(hEdit, GWL_STYLE);
    // The edit control takes WS_BORDER off its style and draws the border in its client area
    // (Wine's does), so the border cannot be read back from the style.
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL),
              WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
    // ES_LEFT is 0 and cannot be tested as a bit; left alignment shows as the absence of the other
    // two.
    EXPECT_EQ(style & (ES_CENTER | ES_RIGHT), 0);
    const CRect cell = CellRect(2, 1);
    const CRect rect = EditorRect();
    // The editor is as wide as the cell but starts 4 pixels further right: for a cell from 70 to
    // 271 it runs from 74 to 275.
    EXPECT_EQ(rect.left, cell.left + 4);
    EXPECT_EQ(rect.top, cell.top);
    EXPECT_EQ(rect.bottom, cell.bottom);
    EXPECT_EQ(rect.right, cell.right + 4);
}

TEST_F(CellEditor, ACellLeftOfTheVisiblePartIsScrolledToTheLeftEdge) {
    List().SetColumnWidth(1, 500); // wider than the list
    List().Scroll(CSize(100, 0));
    // Makes sure that the scroll really moved the first column out of view before the editor has
    // to bring it back.
    ASSERT_LT(CellRect(2, 0).left, 0);
    ASSERT_NE(OpenEditor(2, 0), nullptr);
    EXPECT_EQ(CellRect(2, 0).left, 0);
    EXPECT_EQ(EditorRect().left, 4);
    EXPECT_EQ(EditorRect().right, 4 + 70);
}

TEST_F(CellEditor, AlignmentFollowsTheColumnsFormat) {
    struct Case {
        int format;
        LONG align;
    } cases[] = {{LVCFMT_LEFT, ES_LEFT}, {LVCFMT_RIGHT, ES_RIGHT}, {LVCFMT_CENTER, ES_CENTER}};
    for (const Case& c : cases) {
        LVCOLUMNA column{};
        column.mask = LVCF_FMT;
        column.fmt = c.format;
        // The mask names the format alone, so the column keeps its width and title. Column 2 is
        // used because a list view keeps its first column left-aligned.
        SendMessageA(ListWnd(), LVM_SETCOLUMNA, 2, reinterpret_cast<LPARAM>(&column));
        HWND hEdit = OpenEditor(0, 2);
        ASSERT_NE(hEdit, nullptr);
        EXPECT_EQ(GetWindowLongA(hEdit, GWL_STYLE) & (ES_CENTER | ES_RIGHT), c.align) << c.format;
        // Taking the focus away ends the edit, so the next round opens its editor in a list
        // without one.
        List().SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return EditorGone(); }));
    }
}

TEST_F(CellEditor, EditCellRefusesCellsThatCannotBeEdited) {
    // Cell 0,2 exists and is refused for its width alone: 4 pixels is too narrow, and the 5 set
    // further down is enough. The other cells lie just outside the 5 rows and 3 columns.
    List().SetColumnWidth(2, 4);
    for (const auto& cell :
         {std::pair{5, 0}, std::pair{-1, 0}, std::pair{0, 3}, std::pair{0, -1}, std::pair{0, 2}}) {
        EXPECT_EQ(List().EditCell(cell.first, cell.second), nullptr)
            << cell.first << "," << cell.second;
        EXPECT_EQ(Editor(), nullptr);
    }
    List().SetColumnWidth(2, 5);
    EXPECT_NE(List().EditCell(0, 2), nullptr);
}

TEST_F(CellEditor, EscapeDiscardsTheTypedText) {
    OpenEditor(1, 1);
    // The cell's text is selected when the editor opens, so typing replaces it instead of adding
    // to it.
    user_input::Type("zz");
    ASSERT_TRUE(PumpUntil([&] { return EditorText() == "zz"; }));
    user_input::PressKey(VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return EditorGone(); }));
    EXPECT_EQ(List().GetItemText(1, 1), "keyword 1");
    ASSERT_EQ(m_dialog->Ends().size(), 1u);
    // A discarded edit is reported with no text at all, not with an empty one. The length is still
    // that of the typed "zz", 2.
    EXPECT_EQ(m_dialog->Ends()[0],
              (CellNote{LVN_ENDLABELEDITA, IDC_CELL_EDIT, IDC_RESULT_LIST, 1, 1, std::nullopt, 2}));
    EXPECT_EQ(GetFocus(), ListWnd());
    Settle();
    EXPECT_TRUE(DialogOpen());
}

TEST_F(CellEditor, EnterAndAClickElsewhereKeepTheText) {
    for (const bool byClick : {false, true}) {
        OpenEditor(1, 1);
        user_input::Type(byClick ? "clicked" : "entered");
        ASSERT_TRUE(PumpUntil([&] { return EditorText().size() == 7; }));
        if (byClick)
            user_input::Click(GetDlgItem(m_hDlg, IDC_KEYWORD));
        else
            user_input::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return EditorGone(); }));
        EXPECT_EQ(List().GetItemText(1, 1), byClick ? "clicked" : "entered");
        EXPECT_EQ(m_dialog->Ends().back().text, std::string(byClick ? "clicked" : "entered"));
        // Both words have seven letters, so one number serves both rounds.
        EXPECT_EQ(m_dialog->Ends().back().cchTextMax, 7);
        // Neither Enter nor a click offers another cell, and EditCell itself did not ask the
        // parent.
        EXPECT_TRUE(m_dialog->Requests().empty());
        Settle();
        EXPECT_TRUE(DialogOpen());
        // Enter hands the focus back to the list. After a click it must stay with the control the
        // user chose.
        EXPECT_EQ(GetFocus(), byClick ? GetDlgItem(m_hDlg, IDC_KEYWORD) : ListWnd());
    }
}

TEST_F(CellEditor, TabUpAndDownOfferTheNextCellAndOpenItOnlyOnTwo) {
    // A key can lead to a request for a cell that does not exist: Tab from column 2 offers column
    // 3, and Down from row 4 offers row 5. The parent is asked, but even the answer 2 opens
    // nothing. Up from row 0 makes no request.
    struct Case {
        const char* name;
        int row, column;
        WORD key;
        bool offered;
        int nextRow, nextColumn;
        bool opens; // with the answer 2
    } cases[] = {
        {"Tab", 1, 1, VK_TAB, true, 1, 2, true},
        {"Tab in the last column", 1, 2, VK_TAB, true, 1, 3, false},
        {"Down", 1, 0, VK_DOWN, true, 2, 0, true},
        {"Down on the last row", 4, 1, VK_DOWN, true, 5, 1, false},
        {"Up", 3, 2, VK_UP, true, 2, 2, true},
        {"Up on the first row", 0, 1, VK_UP, false, 0, 0, false},
    };
    for (const LRESULT answer : {2, 0}) {
        for (const Case& c : cases) {
            // The case before wrote "n" into a cell, so the texts are restored, and the notes are
            // cleared so that the counts below belong to this case alone.
            FillNumbered(5);
            m_dialog->m_notes.clear();
            m_dialog->m_nAnswer = answer;
            HWND hFirst = OpenEditor(c.row, c.column);
            user_input::Type("n");
            ASSERT_TRUE(PumpUntil([&] { return EditorText() == "n"; })) << c.name;
            user_input::PressKey(c.key);
            // Waits for this editor's own handle. The next editor may already be open under the
            // same id, so asking whether any editor is left would not do.
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hFirst); })) << c.name;
            Settle();
            const std::string where = std::string(c.name) + ", answer " + std::to_string(answer);
            EXPECT_EQ(List().GetItemText(c.row, c.column), "n") << where;
            ASSERT_EQ(m_dialog->Ends().size(), 1u) << where;
            EXPECT_EQ(m_dialog->Ends()[0].text, std::string("n")) << where;
            const std::vector<CellNote> requests = m_dialog->Requests();
            ASSERT_EQ(requests.size(), c.offered ? 1u : 0u) << where;
            if (c.offered) {
                const CString next = List().GetItemText(c.nextRow, c.nextColumn);
                // The ids are the editor's here, whereas requests made by a click or F2 carry the
                // list's.
                EXPECT_EQ(requests[0],
                          (CellNote{LVN_BEGINLABELEDITA, IDC_CELL_EDIT, IDC_CELL_EDIT, c.nextRow,
                                    c.nextColumn, std::string(next.GetString()), next.GetLength()}))
                    << where;
            }
            const bool opens = c.opens && answer == 2;
            EXPECT_EQ(Editor() != nullptr, opens) << where;
            if (opens) {
                EXPECT_EQ(GetFocus(), Editor()) << where;
                EXPECT_EQ(EditorText(), List().GetItemText(c.nextRow, c.nextColumn).GetString())
                    << where;
                EXPECT_EQ(EditorRect().left, CellRect(c.nextRow, c.nextColumn).left + 4) << where;
                // Ends the edit just opened, so the next case starts without an editor.
                List().SetFocus();
                ASSERT_TRUE(PumpUntil([&] { return EditorGone(); }));
            } else {
                EXPECT_EQ(GetFocus(), ListWnd()) << where;
            }
            EXPECT_TRUE(DialogOpen()) << where;
        }
    }
}

TEST_F(CellEditor, WidensToItsTextUpToTheListsRightEdgeAndNeverShrinks) {
    // At 30 pixels the first column is narrower than its text, so the editor has to be wider than
    // the cell from the start.
    List().SetColumnWidth(0, 30);
    Fill({{"a fairly long first cell", "k", "c"}, {"1", "k", "a text too long for the counter"}});
    OpenEditor(0, 0);
    const CRect opened = EditorRect();
    EXPECT_EQ(opened.left, CellRect(0, 0).left + 4);
    // On opening, the margin beyond the text is 20 pixels; after typing it is 5.
    EXPECT_EQ(opened.Width(), TextWidth("a fairly long first cell") + 20);
    // Typing: the text plus 5 pixels.
    user_input::PressKey(VK_END);
    user_input::Type(" and more words");
    ASSERT_TRUE(
        PumpUntil([&] { return EditorText() == "a fairly long first cell and more words"; }));
    CRect typed = EditorRect();
    EXPECT_EQ(typed.Width(), TextWidth("a fairly long first cell and more words") + 5);
    EXPECT_EQ(typed.left, opened.left);
    EXPECT_EQ(typed.top, opened.top);
    EXPECT_EQ(typed.Height(), opened.Height());
    // Deleting text leaves the width.
    for (int i = 0; i < 10; ++i)
        user_input::PressKey(VK_BACK);
    ASSERT_TRUE(PumpUntil([&] { return EditorText() == "a fairly long first cell and "; }));
    // Ten backspaces removed "more words". The text now needs less room, but the editor keeps its
    // widest size.
    EXPECT_EQ(EditorRect().Width(), typed.Width());
    user_input::PressKey(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return EditorGone(); }));

    // At the list's right edge the editor stops.
    CRect client;
    List().GetClientRect(&client);
    OpenEditor(1, 2);
    EXPECT_EQ(EditorRect().right, client.right);
    // The single letter replaces the whole selected text and would fit in a fraction of the width.
    user_input::Type("x");
    ASSERT_TRUE(PumpUntil([&] { return EditorText() == "x"; }));
    EXPECT_EQ(EditorRect().right, client.right) << "never narrower";
}

TEST_F(CellEditor, CtrlShortcutsAndDeleteActOnTheEditor) {
    // Another text is put there first, so finding "keyword 1" on the clipboard proves that Ctrl+C
    // copied it.
    SetClipboardText("before");
    OpenEditor(1, 1); // "keyword 1", all selected
    user_input::PressKeyWith(VK_CONTROL, 'C');
    ASSERT_TRUE(PumpUntil([&] { return ClipboardText() == "keyword 1"; })) << ClipboardText();
    user_input::PressKeyWith(VK_CONTROL, 'X');
    ASSERT_TRUE(PumpUntil([&] { return EditorText().empty(); }));
    user_input::PressKeyWith(VK_CONTROL, 'Z');
    ASSERT_TRUE(PumpUntil([&] { return EditorText() == "keyword 1"; })) << EditorText();
    // Home drops whatever selection the undo left, so Delete takes the single letter "k".
    user_input::PressKey(VK_HOME);
    user_input::PressKey(VK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return EditorText() == "eyword 1"; })) << EditorText();
    user_input::PressKey(VK_END);
    user_input::PressKeyWith(VK_CONTROL, 'V');
    // The pasted text is what Ctrl+X cut earlier; the undo restored the editor but left the
    // clipboard alone.
    ASSERT_TRUE(PumpUntil([&] { return EditorText() == "eyword 1keyword 1"; })) << EditorText();
    Settle();
    // The same Delete key removes a row when the list handles it, so five rows show that the key
    // stayed in the editor.
    EXPECT_EQ(List().GetItemCount(), 5);
    EXPECT_TRUE(DialogOpen());
    EXPECT_EQ(GetFocus(), Editor());
}

TEST_F(CellEditor, AScrollBarClickEndsTheEditFirstAndThenScrolls) {
    // The five rows from SetUp need no scroll bar; sixty do.
    FillNumbered(60);
    OpenEditor(0, 1);
    user_input::Type("scrolled");
    ASSERT_TRUE(PumpUntil([&] { return EditorText() == "scrolled"; }));
    // The down arrow of the vertical scroll bar, at the bottom of the list's right edge.
    CRect window, client;
    GetWindowRect(ListWnd(), &window);
    List().GetClientRect(&client);
    // In client coordinates, but beyond the client area's right edge, because the scroll bar is
    // outside the client area.
    POINT arrow = {client.right + GetSystemMetrics(SM_CXVSCROLL) / 2,
                   client.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2};
    // WM_NCHITTEST takes screen coordinates packed into one value. The check stops the test if the
    // point misses the bar, since the click would then prove something else.
    ASSERT_EQ(SendMessageA(ListWnd(), WM_NCHITTEST, 0,
                           [&] {
                               POINT screen = arrow;
                               ClientToScreen(ListWnd(), &screen);
                               return MAKELPARAM(screen.x, screen.y);
                           }()),
              HTVSCROLL);
    user_input::ClickAt(ListWnd(), arrow);
    ASSERT_TRUE(PumpUntil([&] { return List().GetTopIndex() > 0; }));
    EXPECT_TRUE(EditorGone());
    // Row 0 holds the typed text, so the click kept the edit as leaving the editor does, and the
    // scroll did not discard it.
    EXPECT_EQ(List().GetItemText(0, 1), "scrolled");
    EXPECT_EQ(GetFocus(), ListWnd());
}

// Every way an edit ends leaves no editor object behind and deletes none twice.
TEST_F(CellEditor, DeletesItselfOnceHoweverTheEditEnds) {
    m_dialog->m_bRecord = false; // the notes would hold memory of their own
    m_dialog->m_notes.shrink_to_fit();
    const long before = g_nLiveBlocks;
    // From cell 2,1 Tab goes to 2,2, Down to 3,1 and Up to 1,1, each with a second editor. Enter
    // and Escape open none.
    for (WORD key : {VK_RETURN, VK_ESCAPE, VK_TAB, VK_DOWN, VK_UP}) {
        m_dialog->m_nAnswer = 2;
        HWND hFirst = OpenEditor(2, 1);
        user_input::PressKey(key);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hFirst); })) << key;
        if (HWND hNext = Editor()) {
            // A refusal now ends the chain: Tab closes the second editor and no third one opens.
            m_dialog->m_nAnswer = 0;
            user_input::PressKey(VK_TAB); // offered, refused
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hNext); })) << key;
        }
        Settle();
        // A positive difference means something was left behind, a negative one that more was
        // deleted than was allocated since the start.
        EXPECT_EQ(g_nLiveBlocks - before, 0) << "key " << key;
    }
    // An editor still open when its dialog goes: a dialog's whole life leaves as much memory
    // behind with one as without.
    auto life = [&](bool withEditor) {
        // The dialog before is closed ahead of the first reading, so its blocks are not counted as
        // freed by this one. Recording is turned off again because each Open makes a new dialog
        // object.
        Close();
        const long start = g_nLiveBlocks;
        Open(false);
        m_dialog->m_bRecord = false;
        FillNumbered(5);
        if (withEditor)
            OpenEditor(1, 1);
        Close();
        return g_nLiveBlocks - start;
    };
    const long without = life(false);
    EXPECT_EQ(life(true), without) << "dialog closed with an editor open";
}

} // namespace
