// Works the running Tarvelo window's column header as a user does, for pictures of it, with
// real mouse input. Usage:
//   header_as_user sort COLUMN   clicks the column's header (the list sorts and shows the arrow)
//   header_as_user drag FROM TO  presses on column FROM and moves the pointer onto the left half
//                                of column TO, keeping the button down: the drag window follows
//                                the pointer and the drop marker shows
//   header_as_user drop          releases the button
// Columns are counted in display order from 0. Exit code 0 when the window was found.
#include "res/resource.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/UserInput.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using windows_test::WaitForTopLevelDialog;

namespace {

const DWORD kPatience = 30000; // ms
const DWORD kSettle = 500;     // ms for the program to repaint after the input

int Fail(const char* pszWhat) {
    fprintf(stderr, "header_as_user: %s\n", pszWhat);
    return 1;
}

// A point on the screen in column nColumn of the header, a fraction of its width from its left.
POINT InColumn(HWND hList, HWND hHeader, int nColumn, double fraction) {
    RECT header;
    GetWindowRect(hHeader, &header);
    int left = header.left;
    for (int k = 0; k < nColumn; ++k)
        left += static_cast<int>(SendMessageA(hList, LVM_GETCOLUMNWIDTH, k, 0));
    const int width = static_cast<int>(SendMessageA(hList, LVM_GETCOLUMNWIDTH, nColumn, 0));
    return {left + static_cast<int>(width * fraction), (header.top + header.bottom) / 2};
}

// Moves in steps, as a hand does, so the program sees the moves one by one.
void Glide(POINT from, POINT to) {
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        user_input::MoveMouse(
            {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        Sleep(30);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: header_as_user sort COLUMN | drag FROM TO | drop\n");
        return 2;
    }
    const HWND hDialog = WaitForTopLevelDialog(0, "Tarvelo", kPatience);
    if (!hDialog)
        return Fail("no Tarvelo window appeared");
    const HWND hList = GetDlgItem(hDialog, IDC_RESULT_LIST);
    const HWND hHeader = GetDlgItem(hList, 0);
    if (!hHeader)
        return Fail("the list has no header");
    SetForegroundWindow(hDialog);

    if (strcmp(argv[1], "sort") == 0 && argc == 3) {
        const POINT point = InColumn(hList, hHeader, atoi(argv[2]), 0.5);
        user_input::MoveMouse(point);
        Sleep(50);
        user_input::PressLeftButton();
        user_input::ReleaseLeftButton();
        // Away from the header, so no pressed or hot look stays in the picture.
        user_input::MoveMouse({point.x, point.y + 200});
    } else if (strcmp(argv[1], "drag") == 0 && argc == 4) {
        const POINT from = InColumn(hList, hHeader, atoi(argv[2]), 0.5);
        const POINT to = InColumn(hList, hHeader, atoi(argv[3]), 0.25);
        user_input::MoveMouse(from);
        Sleep(50);
        user_input::PressLeftButton();
        Sleep(50);
        Glide(from, to);
        if (!PollUntil([] { return IsWindowVisible(FindWindowA("MFCFHDragWnd", nullptr)); },
                       kPatience))
            return Fail("no drag window follows the pointer");
    } else if (strcmp(argv[1], "drop") == 0) {
        user_input::ReleaseLeftButton();
        if (!PollUntil([] { return !FindWindowA("MFCFHDragWnd", nullptr); }, kPatience))
            return Fail("the drag window stayed after the release");
    } else {
        return Fail("unknown command");
    }
    Sleep(kSettle);
    RedrawWindow(hDialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return 0;
}
