// Searches in the running Tarvelo window as a user does, for pictures of it: clicks the keyword
// field, types the keyword, presses Enter, waits for the result list's rows, clicks the
// "Similar Keywords" header to sort them, and returns once the sorted rows have been painted.
// Usage: search_as_user KEYWORD. Exit code 0 when the list filled and sorted.
#include "res/resource.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/RemoteListView.h"
#include "tests/support/UserInput.h"

#include <commctrl.h>

#include <cstdio>
#include <string>

using windows_test::WaitForTopLevelDialog;

namespace {

const DWORD kPatience = 30000; // ms; generous, as the program may be starting with its prefix

int Fail(const char* pszWhat) {
    fprintf(stderr, "search_as_user: %s\n", pszWhat);
    return 1;
}

// Whether the list's keyword column reads in ascending byte order.
bool KeywordsSorted(const CRemoteListView& list) {
    std::string previous;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        std::string keyword = list.GetItemText(row, 1);
        if (row > 0 && previous.compare(keyword) > 0)
            return false;
        previous = std::move(keyword);
    }
    return true;
}

// Clicks the header item of the keyword column: the columns stand in their first order, so it
// begins where the first column ends.
void ClickKeywordHeader(HWND hList) {
    const HWND hHeader = reinterpret_cast<HWND>(SendMessageA(hList, LVM_GETHEADER, 0, 0));
    const int left = static_cast<int>(SendMessageA(hList, LVM_GETCOLUMNWIDTH, 0, 0));
    const int width = static_cast<int>(SendMessageA(hList, LVM_GETCOLUMNWIDTH, 1, 0));
    RECT header;
    GetClientRect(hHeader, &header);
    user_input::ClickAt(hHeader, {left + width / 2, (header.top + header.bottom) / 2});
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
    const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
    const HWND hList = GetDlgItem(hDialog, IDC_RESULT_LIST);

    user_input::Click(hKeyword);
    if (!PollUntil([&] { return FocusOf(hDialog) == hKeyword; }, kPatience))
        return Fail("the click did not put the focus into the keyword field");
    user_input::Type(argv[1]);
    if (!PollUntil([&] { return TextOf(hKeyword) == argv[1]; }, kPatience))
        return Fail("the typed keyword did not reach the field");
    user_input::PressKey(VK_RETURN);
    if (!PollUntil([&] { return SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0) > 0; }, kPatience))
        return Fail("the list got no rows (is the suggestion service running?)");
    DWORD processId = 0;
    GetWindowThreadProcessId(hDialog, &processId);
    const HANDLE hProcess =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!hProcess)
        return Fail("the program's list cannot be read");
    const CRemoteListView list(hList, hProcess);
    ClickKeywordHeader(hList);
    const bool sorted = PollUntil([&] { return KeywordsSorted(list); }, kPatience);
    CloseHandle(hProcess);
    if (!sorted)
        return Fail("the click on the \"Similar Keywords\" header did not sort the rows");
    // Paints now, while we wait, so the picture taken next shows the rows.
    RedrawWindow(hDialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return 0;
}
