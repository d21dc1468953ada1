#pragma once

// Input as a user gives it: real mouse and keyboard events through SendInput, which reach
// whichever window is under the pointer or has the focus, in any process.

#include <windows.h>

namespace user_input {

// Brings the control's top-level window to the front and clicks the control's centre.
void Click(HWND hControl);

// Types the text key by key (with Shift where a character needs it) into the focused control.
void Type(const char* pszText);

void PressKey(WORD virtualKey);

// Moves the pointer to a point of the screen.
void MovePointer(POINT screen);

// Presses or lets go of the left button where the pointer is.
void LeftButton(bool down);

} // namespace user_input
