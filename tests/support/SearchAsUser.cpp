// Searches in the running Tarvelo window as a user does, for pictures of it: clicks the keyword
// field, types the keyword, presses Enter, and returns once the result list has rows and has
// been painted, with the pointer resting on the Search button, which shows its raised frame.
// Usage: search_as_user KEYWORD. Exit code 0 when the list filled.
// With "about" as its argument it opens the About box from the system menu instead and returns
// once the box shows.
#include "res/resource.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/UserInput.h"

#include <commctrl.h>

#include <cstdio>

using windows_test::WaitForTopLevelDialog;

namespace {

const DWORD kPatience = 30000; // ms; generous, as the program may be starting with its prefix

int Fail(const char* pszWhat) {
    fprintf(stderr, "search_as_user: %s\n", pszWhat);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: search_as_user KEYWORD\n");
        return 2;
    }
    const HWND hDialog = WaitForTopLevelDialog(0, "Tarvelo", kPatience);
    if (!hDialog)
        return Fail("no Tarvelo window appeared");
    if (lstrcmpA(argv[1], "about") == 0) {
        PostMessageA(hDialog, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        return WaitForTopLevelDialog(0, "About Tarvelo", kPatience) ? 0 : Fail("no About box");
    }
    const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
    const HWND hList = GetDlgItem(hDialog, IDC_RESULT_LIST);

    if (!ClickIntoControl(hDialog, hKeyword, kPatience))
        return Fail("the click did not put the focus into the keyword field");
    user_input::Type(argv[1]);
    if (!PollUntil([&] { return TextOf(hKeyword) == argv[1]; }, kPatience))
        return Fail("the typed keyword did not reach the field");
    user_input::PressKey(VK_RETURN);
    if (!PollUntil([&] { return SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0) > 0; }, kPatience))
        return Fail("the list got no rows (is the suggestion service running?)");
    // The pointer on the Search button: the button turns hot on the move.
    RECT search;
    GetWindowRect(GetDlgItem(hDialog, IDC_SEARCH), &search);
    user_input::MoveMouse({search.left + 4, search.top - 4});
    PollUntil([] { return false; }, 100);
    user_input::MoveMouse({(search.left + search.right) / 2, (search.top + search.bottom) / 2});
    PollUntil([] { return false; }, 300);
    // Paints now, while we wait, so the picture taken next shows the rows.
    RedrawWindow(hDialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return 0;
}
