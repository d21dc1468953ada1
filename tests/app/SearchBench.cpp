// Search to the list filled, in the real main dialog: the term in the field, a click on Search,
// until the list holds the page's 200 rows and the seed row and has painted them, against the
// loopback fixture. The baseline, in the same run, fills the same list control with the same
// 201 rows directly, the way the dialog does (no repaint per row), and paints it. The search
// is also split where the lookup's notice reaches the dialog: before it, the lookup (the
// worker's start, the fetch and the extraction); after it, the table, which the baseline
// measures by itself.
#include "tests/support/HttpFixture.h"

#include "app/MainDialog.h"
#include "framework/Controls.h"
#include "res/resource.h"
#include "tests/support/SuggestionPage.h"
#include "tests/support/Timing.h"
#include "tests/support/WindowsTest.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using timing::CStopwatch;
using windows_test::PumpUntil;

namespace {

const int kRuns = 50;
const int kRows = 201; // the page's 200 rows and the seed row
const char kTerm[] = "bench";

using Row = std::array<CString, 3>; // rank, keyword, count

// The dialog's procedure, with a window procedure of the benchmark's in front of it that notes
// when the lookup's notice arrives.
WNDPROC g_pfnDialogProc = nullptr;
const CStopwatch* g_pSearchClock = nullptr;
double g_msToNotice = -1;

LRESULT CALLBACK NoteNotice(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == ID_LOOKUP_DONE && g_pSearchClock)
        g_msToNotice = g_pSearchClock->Milliseconds();
    return CallWindowProcA(g_pfnDialogProc, hWnd, message, wParam, lParam);
}

struct SearchTime {
    double total = -1;    // from the click until the list is filled and painted
    double toNotice = -1; // of it, until the notice arrives
};

// From the click on Search until the notice has filled the list: the dialog is busy until then.
SearchTime TimeSearch(CMainDialog& dialog) {
    SetDlgItemTextA(dialog.GetSafeHwnd(), IDC_KEYWORD, kTerm);
    const CStopwatch stopwatch;
    g_pSearchClock = &stopwatch;
    g_msToNotice = -1;
    SendMessageA(GetDlgItem(dialog.GetSafeHwnd(), IDC_SEARCH), BM_CLICK, 0, 0);
    const bool done = PumpUntil([&] { return !dialog.IsBusy(); });
    UpdateWindow(GetDlgItem(dialog.GetSafeHwnd(), IDC_RESULT_LIST));
    SearchTime time;
    if (done) {
        time.total = stopwatch.Milliseconds();
        time.toNotice = g_msToNotice;
    }
    g_pSearchClock = nullptr;
    return time;
}

double TimeFill(CListCtrl& list, const std::vector<Row>& rows) {
    const CStopwatch stopwatch;
    list.SetRedraw(FALSE);
    list.DeleteAllItems();
    for (const Row& row : rows) {
        const int item = list.InsertItem(list.GetItemCount(), row[0]);
        list.SetItemText(item, 1, row[1]);
        list.SetItemText(item, 2, row[2]);
    }
    list.SetRedraw(TRUE);
    list.Invalidate();
    UpdateWindow(list);
    return stopwatch.Milliseconds();
}

std::vector<Row> RowsOf(const CListCtrl& list) {
    std::vector<Row> rows;
    for (int item = 0; item < list.GetItemCount(); ++item)
        rows.push_back(
            {list.GetItemText(item, 0), list.GetItemText(item, 1), list.GetItemText(item, 2)});
    return rows;
}

int Fail(const char* pszWhat) {
    fprintf(stderr, "search_bench: %s\n", pszWhat);
    return 1;
}

} // namespace

int main() {
    CWinApp app("Tarvelo");
    app.AttachToCurrentThread(GetModuleHandleA(nullptr));
    CHttpFixture fixture(TEST_SERVICE_PORT);
    fixture.SetReply(std::string("/d/searchinventory/suggestion/?term=") + kTerm,
                     {suggestion_page::Page("99900", kTerm, suggestion_page::NumberedRows(200))});
    CMainDialog dialog(nullptr);
    app.m_pMainWnd = &dialog;
    if (!dialog.Create())
        return Fail("the main dialog could not be created");
    CListCtrl list;
    list.Attach(GetDlgItem(dialog.GetSafeHwnd(), IDC_RESULT_LIST));
    g_pfnDialogProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        dialog.GetSafeHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NoteNotice)));

    // The first search loads and warms what the later ones reuse.
    TimeSearch(dialog);
    const std::vector<Row> rows = RowsOf(list);
    if (rows.size() != kRows)
        return Fail("the search did not fill the list with 201 rows");
    std::vector<double> searches, lookups, tables, fills;
    for (int run = 0; run < kRuns; ++run) {
        const SearchTime time = TimeSearch(dialog);
        if (time.total < 0 || time.toNotice < 0 || list.GetItemCount() != kRows)
            return Fail("a search did not fill the list");
        searches.push_back(time.total);
        lookups.push_back(time.toNotice);
        tables.push_back(time.total - time.toNotice);
        fills.push_back(TimeFill(list, rows));
    }

    SetWindowLongPtrA(dialog.GetSafeHwnd(), GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(g_pfnDialogProc));
    list.Detach();
    dialog.DestroyWindow();
    app.m_pMainWnd = nullptr;
    const timing::Figures search = timing::Summarize(searches);
    const timing::Figures table = timing::Summarize(tables);
    const timing::Figures fill = timing::Summarize(fills);
    timing::Print("Search to the list filled with 201 rows", search);
    timing::Print("  of it, the lookup: from the click to its notice", timing::Summarize(lookups));
    timing::Print("  of it, the table: from the notice to the list painted", table);
    timing::Print("baseline: the same 201 rows put into the list directly", fill);
    timing::PrintRatio(search, fill);
    timing::Print("The table alone (from the notice to the list painted)", table);
    timing::PrintRatio(table, fill);
    return 0;
}
