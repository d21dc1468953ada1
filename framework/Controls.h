#pragma once

// Thin wrappers of the standard controls: one inline function per message the program sends.
// The larger ones have headers of their own.

#include "framework/HeaderCtrl.h"
#include "framework/ListCtrl.h"
#include "framework/Wnd.h"

class CEdit : public CWnd {
public:
    // Creates the edit window as a child of pParentWnd, bound to this object from its first
    // message on.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
        return CreateEx(0, "EDIT", nullptr, dwStyle, rect, pParentWnd->GetSafeHwnd(), nID);
    }
    void SetSel(int nStartChar, int nEndChar) { SendMessage(EM_SETSEL, nStartChar, nEndChar); }
};

class CButton : public CWnd {
public:
    // Operations
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) {
        SendMessage(BM_SETSTYLE, nStyle, bRedraw);
    }

    // Overrides
    // Paints an owner-drawn button; called with the WM_DRAWITEM its parent receives.
    virtual void DrawItem(DRAWITEMSTRUCT* /*pDrawItem*/) {}
    const MessageMap* GetMessageMap() const override;

private:
    BOOL OnReflectDrawItem(UINT nIDCtl, DRAWITEMSTRUCT* pDrawItem);
};

class CStatic : public CWnd {};
