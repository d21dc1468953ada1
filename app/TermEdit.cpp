#include "app/TermEdit.h"

#include "framework/App.h"
#include "res/resource.h"

const MessageMap* CTermEdit::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnMessage<WM_GETDLGCODE, &CTermEdit::OnGetDlgCode>(),
    };
    static const MessageMap map(entries, CEdit::GetMessageMap());
    return &map;
}

// The dialog manager asks before each key it would otherwise use itself; the key message
// rides along in lParam. Enter searches here and now, every repeat included.
UINT CTermEdit::OnGetDlgCode() {
    const auto* pKey = reinterpret_cast<const MSG*>(GetCurrentMessage()->lParam);
    if (pKey && pKey->message == WM_KEYDOWN && pKey->wParam == VK_RETURN) {
        if (CWnd* pMainWnd = AfxGetThread()->GetMainWnd())
            pMainWnd->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH, 0);
    }
    return static_cast<UINT>(Default()) | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}
