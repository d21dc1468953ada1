/*
 * Routes a WM_DRAWITEM reflected to the button into the virtual DrawItem; CWnd's map handles the
 * other messages.
 */
#include "framework/Controls.h"

const MessageMap* CButton::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnMessageReflect<WM_DRAWITEM, &CButton::OnReflectDrawItem>(),
    };
    static const MessageMap map(entries, CWnd::GetMessageMap());
    return &map;
}

BOOL CButton::OnReflectDrawItem(UINT, DRAWITEMSTRUCT* pDrawItem) {
    DrawItem(pDrawItem);
    return TRUE;
}
