#pragma once

#include "framework/Wnd.h"

#include <commctrl.h>

// The tooltip control: a popup owned by the window whose tools it shows. One inline function
// per message the program sends; the window is destroyed with the object (or with its owner).
class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override { DestroyWindow(); }

    // Creates the tooltip owned by pOwner, with the TTS_ styles in dwStyle.
    BOOL Create(CWnd* pOwner, DWORD dwStyle = 0) {
        return CreateEx(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, RECT{},
                        pOwner->GetSafeHwnd(), 0);
    }

    // Attributes
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }

    // Operations
    // A tool for the rectangle rect of window hWnd, named by nIDTool within that window.
    BOOL AddTool(HWND hWnd, const char* pszText, const RECT& rect, UINT nIDTool) {
        TOOLINFOA info = ToolInfo(hWnd, nIDTool, pszText);
        // No TTF_SUBCLASS: the tool's window hands its mouse messages over with RelayEvent.
        info.rect = rect;
        return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
    }
    void UpdateTipText(const char* pszText, HWND hWnd, UINT nIDTool) {
        TOOLINFOA info = ToolInfo(hWnd, nIDTool, pszText);
        SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
    }
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
    // Hands a mouse message of a tool's window to the tooltip, which shows or hides from it.
    void RelayEvent(MSG* pMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg)); }

private:
    // The structure's first version with lParam, which every comctl32 accepts.
    static TOOLINFOA ToolInfo(HWND hWnd, UINT nIDTool, const char* pszText) {
        TOOLINFOA info = {};
        info.cbSize = TTTOOLINFOA_V2_SIZE;
        info.hwnd = hWnd;
        info.uId = nIDTool;
        info.lpszText = const_cast<char*>(pszText);
        return info;
    }
};
