// The smallest dialog program: one empty dialog from a template in memory, and nothing else.
// The startup benchmark's baseline: what any dialog program costs to start under Wine.
#include <windows.h>

namespace {

// A dialog template with no menu, the standard class, a caption and no controls. Templates
// must be DWORD aligned.
struct alignas(4) EmptyDialog {
    DLGTEMPLATE dialog;
    WORD menu;
    WORD windowClass;
    WCHAR caption[15];
};

const EmptyDialog kTemplate = {
    {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 160, 60},
    0,
    0,
    L"Minimal dialog"};

INT_PTR CALLBACK DialogProc(HWND hDialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDialog, 0);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    return static_cast<int>(
        DialogBoxIndirectParamW(hInstance, &kTemplate.dialog, nullptr, &DialogProc, 0));
}
