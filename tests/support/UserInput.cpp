/*
 * Plays a user's mouse and keyboard through SendInput. KeyEvent and MouseEvent build single
 * events, and Send puts each batch into the system's input stream in one call, so other input
 * cannot come between its events. The functions return without waiting for a window to handle the
 * input, so a caller has to wait for the effect itself. MoveWindowSystemPointer goes another way
 * and has an outside program move the pointer.
 */
#include "tests/support/UserInput.h"

#include <commctrl.h>

#include <vector>

namespace user_input {

namespace {

// Fills in the scan code beside the virtual key, as a real keyboard does, for programs that look
// at it.
INPUT KeyEvent(WORD virtualKey, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Takes screen pixels. On a screen 1920 wide, x = 100 gives 201 * 32768 / 1920, rounded to 3430,
// which maps back to about 100.49 and so to pixel 100.
INPUT MouseEvent(DWORD flags, LONG x, LONG y) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 across the primary screen; aiming at the pixel's
    // centre lands on it whether the system rounds or truncates on the way back.
    input.mi.dx = MulDiv(2 * x + 1, 32768, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = MulDiv(2 * y + 1, 32768, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    return input;
}

void Send(std::vector<INPUT> inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

} // namespace

// The press goes to whatever window lies at the control's centre, so its top-level window is
// brought to the front first.
void Click(HWND hControl) {
    SetForegroundWindow(GetAncestor(hControl, GA_ROOT));
    RECT rect;
    GetWindowRect(hControl, &rect);
    const LONG x = (rect.left + rect.right) / 2;
    const LONG y = (rect.top + rect.bottom) / 2;
    Send({MouseEvent(MOUSEEVENTF_MOVE, x, y), MouseEvent(MOUSEEVENTF_LEFTDOWN, x, y),
          MouseEvent(MOUSEEVENTF_LEFTUP, x, y)});
}

void ClickAt(HWND hWnd, POINT clientPoint) {
    SetForegroundWindow(GetAncestor(hWnd, GA_ROOT));
    POINT point = clientPoint;
    ClientToScreen(hWnd, &point);
    Send({MouseEvent(MOUSEEVENTF_MOVE, point.x, point.y),
          MouseEvent(MOUSEEVENTF_LEFTDOWN, point.x, point.y),
          MouseEvent(MOUSEEVENTF_LEFTUP, point.x, point.y)});
}

// Works only on a list of the calling process, as these messages carry plain pointers. The row has
// to be scrolled into view.
void ClickCell(HWND hList, int nRow, int nColumn) {
    // The left field carries the request, LVIR_BOUNDS, into the message, which then overwrites it
    // with the row's left edge.
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(hList, LVM_GETITEMRECT, nRow, reinterpret_cast<LPARAM>(&rect));
    const HWND hHeader = reinterpret_cast<HWND>(SendMessageA(hList, LVM_GETHEADER, 0, 0));
    std::vector<int> order(static_cast<size_t>(SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0)));
    SendMessageA(hList, LVM_GETCOLUMNORDERARRAY, order.size(),
                 reinterpret_cast<LPARAM>(order.data()));
    int x = rect.left;
    // Columns are added up in the order shown, which may differ from their indexes. With order {2,
    // 0, 1} and widths of 50 for column 2 and 120 for column 0, column 1 starts 170 pixels from
    // the row's left edge.
    for (int column : order) {
        if (column == nColumn)
            break;
        x += static_cast<int>(SendMessageA(hList, LVM_GETCOLUMNWIDTH, column, 0));
    }
    ClickAt(hList, {x + 10, (rect.top + rect.bottom) / 2});
}

void Type(const char* pszText) {
    for (const char* p = pszText; *p; ++p) {
        // The low byte is the virtual key and bit 0 of the high byte means Shift: on a US layout
        // 'A' gives 0x0141, so Shift goes down around key 0x41. Characters needing other modifiers
        // are outside what this can type.
        const SHORT key = VkKeyScanA(*p);
        const WORD virtualKey = LOBYTE(key);
        const bool shift = HIBYTE(key) & 1;
        std::vector<INPUT> inputs;
        if (shift)
            inputs.push_back(KeyEvent(VK_SHIFT, false));
        inputs.push_back(KeyEvent(virtualKey, false));
        inputs.push_back(KeyEvent(virtualKey, true));
        if (shift)
            inputs.push_back(KeyEvent(VK_SHIFT, true));
        Send(inputs);
    }
}

// The scan code field carries the UTF-16 unit itself, so the keyboard layout plays no part. A
// character outside the basic plane goes out as its two surrogates, one after the other.
void TypeUnicode(const wchar_t* pszText) {
    for (const wchar_t* p = pszText; *p; ++p) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        down.ki.wScan = *p;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT up = down;
        up.ki.dwFlags |= KEYEVENTF_KEYUP;
        Send({down, up});
    }
}

void PressKey(WORD virtualKey) {
    Send({KeyEvent(virtualKey, false), KeyEvent(virtualKey, true)});
}

void MoveMouse(POINT pt) {
    Send({MouseEvent(MOUSEEVENTF_MOVE, pt.x, pt.y)});
}

bool MoveWindowSystemPointer(POINT pt) {
    char command[96];
    // /wait keeps start.exe running until the Unix command ends, so that the exit code read below
    // is that command's. Two numbers of up to 11 characters still fit the buffer.
    wsprintfA(command, "start.exe /wait /unix /usr/bin/env xdotool mousemove %ld %ld", pt.x, pt.y);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return false;
    DWORD code = 1;
    const bool ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended && code == 0;
}

// Carries no movement, so it presses where the pointer rests. The button stays down until
// ReleaseLeftButton, which lets MoveMouse drag in between.
void PressLeftButton() {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    Send({input});
}

void ReleaseLeftButton() {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    Send({input});
}

// The modifier goes down first and up last, so it is held for both the press and the release of
// the key.
void PressKeyWith(WORD modifier, WORD virtualKey) {
    Send({KeyEvent(modifier, false), KeyEvent(virtualKey, false), KeyEvent(virtualKey, true),
          KeyEvent(modifier, true)});
}

// Repeated downs without an up between them look like a key held until it repeats: nDowns = 3
// sends three downs and one up. nDowns must not be negative, as it becomes the vector's size.
void HoldKey(WORD virtualKey, int nDowns) {
    std::vector<INPUT> inputs(nDowns, KeyEvent(virtualKey, false));
    inputs.push_back(KeyEvent(virtualKey, true));
    Send(inputs);
}

} // namespace user_input
