// Benchmark, not a test: a full paint of the main window's three-column header, the flat header
// painting through its off-screen DC against the platform header painting the same items itself,
// both as a window repaint (invalidate, WM_PAINT, flush), alternating in one run.
#include "controls/FlatHeaderCtrl.h"
#include "framework/App.h"
#include "tests/support/Timing.h"

#include <commctrl.h>

#include <cstdio>
#include <vector>

namespace {

const int kRuns = 400;

// The three columns take 70 + 201 + 70 = 341 of the 420 pixels, so each header also has an empty
// stretch to paint behind its last item.
HWND MakeList(HWND hParent, int y) {
    HWND hList = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, y, 420,
                                 120, hParent, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(hList, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
    const struct {
        const char* pszText;
        int nWidth;
    } columns[] = {{"Popularity", 70}, {"Similar Keywords", 201}, {"Counter", 70}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = columns[i].nWidth;
        // The field is not const because the same structure also fetches text; an insert only
        // reads it.
        column.pszText = const_cast<char*>(columns[i].pszText);
        SendMessageA(hList, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    // A zero mask in wParam applies the whole style set given in lParam.
    SendMessageA(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    return hList;
}

// UpdateWindow sends WM_PAINT straight to the window procedure, so no message loop is needed and
// the paint is over when it returns. GdiFlush then empties the thread's GDI batch, so that calls
// still queued count towards this sample and not the next.
double PaintOnce(HWND hHeader) {
    timing::CStopwatch stopwatch;
    InvalidateRect(hHeader, nullptr, TRUE);
    UpdateWindow(hHeader);
    GdiFlush();
    return stopwatch.Milliseconds();
}

} // namespace

int main() {
    CWinApp app("Tarvelo");
    app.AttachToCurrentThread(GetModuleHandleA(nullptr));
    // Registers the list view and header classes, which must exist before MakeList creates its
    // windows.
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    HWND hParent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 20, 20, 440, 260,
                                   nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND hFlatList = MakeList(hParent, 0);
    // Starts below the first list, which ends at 120, so neither covers the other.
    HWND hPlainList = MakeList(hParent, 130);
    CFlatHeaderCtrl flat;
    flat.SubclassWindow(reinterpret_cast<HWND>(SendMessageA(hFlatList, LVM_GETHEADER, 0, 0)));
    // Only the flat header draws an arrow, so its samples include that extra work.
    flat.SetSortArrow(1, TRUE);
    HWND hPlain = reinterpret_cast<HWND>(SendMessageA(hPlainList, LVM_GETHEADER, 0, 0));
    UpdateWindow(hParent);

    std::vector<double> flatSamples, plainSamples;
    // Taking turns spreads any drift in machine load over both sample sets.
    for (int i = 0; i < kRuns; ++i) {
        flatSamples.push_back(PaintOnce(flat));
        plainSamples.push_back(PaintOnce(hPlain));
    }
    const timing::Figures flatFigures = timing::Summarize(flatSamples);
    const timing::Figures plainFigures = timing::Summarize(plainSamples);
    timing::Print("flat header, full paint through the off-screen DC", flatFigures);
    timing::Print("platform header painting itself (baseline)", plainFigures);
    timing::PrintRatio(flatFigures, plainFigures);
    // Detaches while the header still exists; DestroyWindow then takes the lists and their headers
    // with the parent.
    flat.UnsubclassWindow();
    DestroyWindow(hParent);
    return 0;
}
