// A column-click sort of the full table: 201 rows, sorted by the keyword column, from the
// list's column-click notification to the rows rewritten and painted. The baseline, in the same
// run on the same rows, is the list view's own sort with a comparator of the same cell texts,
// read from the control, and the same paint.
#include "tests/controls/TableDialog.h"
#include "tests/support/Timing.h"
#include "tests/support/WindowsTest.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using timing::CStopwatch;

namespace {

const int kRuns = 30;
const int kRows = 201;
const int kKeywordColumn = 1;

struct Row {
    std::string rank, keyword, count;
};

// Keywords in no particular order, as a search gives them: a few words from a small set.
std::vector<Row> TableRows() {
    const char* words[] = {"coffee",  "beans", "espresso", "grinder",   "best",    "cheap",
                           "organic", "roast", "dark",     "cold brew", "machine", "cup"};
    std::vector<Row> rows;
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < kRows; ++i) {
        std::string keyword = words[next() % 12];
        for (unsigned n = next() % 3 + 1; n > 0; --n)
            keyword += std::string(" ") + words[next() % 12];
        rows.push_back({std::to_string(i + 1), keyword, std::to_string(100000 / (i + 1))});
    }
    return rows;
}

// Puts the rows in as the main window does, and paints them; not timed.
void Fill(CListCtrl& list, const std::vector<Row>& rows) {
    list.SetRedraw(FALSE);
    list.DeleteAllItems();
    for (const Row& row : rows) {
        const int item = list.InsertItem(list.GetItemCount(), row.rank.c_str());
        list.SetItemText(item, 1, row.keyword.c_str());
        list.SetItemText(item, 2, row.count.c_str());
        list.SetItemData(item, item);
    }
    list.SetRedraw(TRUE);
    list.Invalidate();
    UpdateWindow(list);
}

bool SortedAscending(const CListCtrl& list) {
    for (int item = 1; item < list.GetItemCount(); ++item) {
        if (std::strcmp(list.GetItemText(item - 1, kKeywordColumn),
                        list.GetItemText(item, kKeywordColumn)) > 0)
            return false;
    }
    return list.GetItemCount() == kRows;
}

// Milliseconds until the rows were in order, and until they were painted too.
struct Times {
    double sorted, painted;
};

// The notification the list view sends its parent for a click on the column's header.
Times TimeColumnClick(CTableDialog& dialog) {
    CFlatHeaderCtrl& header =
        *dynamic_cast<CFlatHeaderCtrl*>(CWnd::FromHandle(dialog.m_list.GetHeaderCtrl()));
    header.SetSortArrow(-1, FALSE); // each run starts unsorted and sorts ascending
    NMLISTVIEW click{};
    click.hdr.hwndFrom = dialog.m_list;
    click.hdr.idFrom = IDC_RESULT_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = kKeywordColumn;
    const CStopwatch stopwatch;
    SendMessageA(dialog, WM_NOTIFY, IDC_RESULT_LIST, reinterpret_cast<LPARAM>(&click));
    const double sorted = stopwatch.Milliseconds();
    UpdateWindow(dialog.m_list);
    return {sorted, stopwatch.Milliseconds()};
}

// Wine's LVM_SORTITEMSEX hands the comparator positions in its own working array, not the
// rows' current indexes, so texts cannot be read by them. The baseline reads each row's text
// from the control once, before the sort, and the list view's LVM_SORTITEMS compares them by
// the rows' item data, which Fill set to their first positions.
int CALLBACK CompareKeywords(LPARAM nItemA, LPARAM nItemB, LPARAM pTexts) {
    const auto& texts = *reinterpret_cast<const std::vector<CString>*>(pTexts);
    return std::strcmp(texts[nItemA], texts[nItemB]);
}

Times TimeListViewSort(CTableDialog& dialog) {
    CListCtrl& list = dialog.m_list;
    const CStopwatch stopwatch;
    std::vector<CString> texts(list.GetItemCount());
    for (int item = 0; item < list.GetItemCount(); ++item)
        texts[list.GetItemData(item)] = list.GetItemText(item, kKeywordColumn);
    list.SendMessage(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&texts),
                     reinterpret_cast<LPARAM>(&CompareKeywords));
    const double sorted = stopwatch.Milliseconds();
    UpdateWindow(list);
    return {sorted, stopwatch.Milliseconds()};
}

int Fail(const char* pszWhat) {
    fprintf(stderr, "result_list_bench: %s\n", pszWhat);
    return 1;
}

} // namespace

int main() {
    CWinApp app("Tarvelo");
    app.AttachToCurrentThread(GetModuleHandleA(nullptr));
    CTableDialog dialog;
    if (!dialog.Create())
        return Fail("the dialog could not be created");
    windows_test::PumpPending();
    const std::vector<Row> rows = TableRows();

    std::vector<double> clicks, baselines, clickSorts, baselineSorts;
    for (int run = 0; run <= kRuns; ++run) {
        Fill(dialog.m_list, rows);
        const Times click = TimeColumnClick(dialog);
        if (!SortedAscending(dialog.m_list))
            return Fail("the column click did not sort the rows");
        Fill(dialog.m_list, rows);
        const Times baseline = TimeListViewSort(dialog);
        if (!SortedAscending(dialog.m_list))
            return Fail("the list view's sort did not sort the rows");
        if (run > 0) { // the first run warms up
            clicks.push_back(click.painted);
            baselines.push_back(baseline.painted);
            clickSorts.push_back(click.sorted);
            baselineSorts.push_back(baseline.sorted);
        }
    }
    dialog.DestroyWindow();

    const timing::Figures click = timing::Summarize(clicks);
    const timing::Figures baseline = timing::Summarize(baselines);
    timing::Print("Column click sorting 201 rows by keyword, painted", click);
    timing::Print("baseline: the list view's LVM_SORTITEMS on the same rows, painted", baseline);
    timing::PrintRatio(click, baseline);
    // The same runs until the rows were in order: the column click's time includes ending its
    // redraw suppression, which makes Wine's list view reset its scroll bars.
    const timing::Figures clickSort = timing::Summarize(clickSorts);
    const timing::Figures baselineSort = timing::Summarize(baselineSorts);
    timing::Print("  of which until the column click's rows were in order", clickSort);
    timing::Print("  of which until LVM_SORTITEMS's rows were in order", baselineSort);
    timing::PrintRatio(clickSort, baselineSort);
    return 0;
}
