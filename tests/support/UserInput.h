#pragma once

// Input as a user gives it: real mouse and keyboard events through SendInput, which reach
// whichever window is under the pointer or has the focus, in any process.

#include <windows.h>

namespace user_input {

// Brings the control's top-level window to the front and clicks the control's centre.
void Click(HWND hControl);

// Types the text key by key (with Shift where a character needs it) into the focused control.
void Type(const char* pszText);
// Types characters no key of the keyboard layout gives (Cyrillic on an English layout), as an
// input method does: one Unicode key event each, which an ANSI window receives in its code page.
void TypeUnicode(const wchar_t* pszText);

// Brings the window's top-level window to the front and clicks the point, given in the
// window's client coordinates (a negative or too large one lands in its frame or scroll bars).
void ClickAt(HWND hWnd, POINT clientPoint);

// Clicks 10 pixels into column nColumn of a row of a report list of this process, the columns
// taken in their display order.
void ClickCell(HWND hList, int nRow, int nColumn);

void PressKey(WORD virtualKey);

// Moves the pointer to a screen point, with no button change.
void MoveMouse(POINT pt);

// Moves the pointer as a user's mouse moves it, in the window system itself (under Wine the X
// pointer, through xdotool): unlike an injected move, which the system hands to the window
// holding the capture wherever the pointer goes, the program hears of it only while the
// pointer is over one of its windows. FALSE when the move could not be made. (Wine's
// GetCursorPos may report the last injected position for a moment longer.)
bool MoveWindowSystemPointer(POINT pt);

// Presses or releases the left button where the pointer is.
void PressLeftButton();
void ReleaseLeftButton();

// Presses a key while a modifier (VK_CONTROL, VK_SHIFT) is held down.
void PressKeyWith(WORD modifier, WORD virtualKey);

// Holds a key down for nDowns key-downs (the first and the repeats), then lets it go.
void HoldKey(WORD virtualKey, int nDowns);

} // namespace user_input
