#pragma once

// Thin wrappers of the standard controls: one inline function per message the program sends.
// The larger ones have headers of their own.

#include "framework/HeaderCtrl.h"
#include "framework/ListCtrl.h"
#include "framework/Wnd.h"

class CEdit : public CWnd {};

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
