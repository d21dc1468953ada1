#pragma once

#include "framework/Wnd.h"

#include <commctrl.h>

// The header control: one inline function per message the program sends.
class CHeaderCtrl : public CWnd {
public:
    // Attributes
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
};
