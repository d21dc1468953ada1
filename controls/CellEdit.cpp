#include "controls/CellEdit.h"

#include "controls/CellNotify.h"
#include "controls/ResultList.h"
#include "framework/Gdi.h"

#include <algorithm>
#include <utility>

CCellEdit::CCellEdit(int nRow, int nColumn, CString strInitText)
    : m_nRow(nRow), m_nColumn(nColumn), m_strInitText(std::move(strInitText)), m_nNextRow(nRow),
      m_nNextColumn(nColumn) {}

const MessageMap* CCellEdit::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnMessage<WM_CREATE, &CCellEdit::OnCreate>(),
        OnMessage<WM_CHAR, &CCellEdit::OnChar>(),
        OnMessage<WM_KILLFOCUS, &CCellEdit::OnKillFocus>(),
    };
    static const MessageMap map(entries, CEdit::GetMessageMap());
    return &map;
}

BOOL CCellEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    bool deleted = false;
    m_pbDeleted = &deleted;
    const BOOL bCreated = CEdit::Create(dwStyle, rect, pParentWnd, nID);
    if (deleted)
        return FALSE; // the window was made and destroyed again, taking the object along
    m_pbDeleted = nullptr;
    if (!bCreated)
        delete this; // no window ever came, so none will delete the object
    return bCreated;
}

void CCellEdit::PostNcDestroy() {
    if (m_pbDeleted)
        *m_pbDeleted = true;
    delete this;
}

int CCellEdit::OnCreate(CREATESTRUCTA*) {
    if (Default() == -1)
        return -1;
    SendMessage(WM_SETFONT, ::SendMessageA(GetParent(), WM_GETFONT, 0, 0), TRUE);
    Widen(m_strInitText, 20);
    SetWindowText(m_strInitText);
    SetFocus();
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
    return 0;
}

void CCellEdit::Widen(const CString& strText, int nMargin) {
    HWND hList = GetParent();
    CSize extent;
    {
        CWindowDC dc(m_hWnd);
        CSelection keepFont =
            dc.Select(reinterpret_cast<HGDIOBJ>(::SendMessageA(hList, WM_GETFONT, 0, 0)));
        extent = dc.GetTextExtent(strText, strText.GetLength());
    }
    CRect rect, client;
    ::GetWindowRect(m_hWnd, &rect);
    ::MapWindowPoints(nullptr, hList, reinterpret_cast<POINT*>(&rect), 2);
    ::GetClientRect(hList, &client);
    if (rect.Width() >= extent.cx + nMargin)
        return;
    const LONG right = std::min<LONG>(rect.left + extent.cx + nMargin, client.right);
    if (right > rect.right)
        ::MoveWindow(m_hWnd, rect.left, rect.top, right - rect.left, rect.Height(), TRUE);
}

void CCellEdit::GiveFocusToList() {
    ::SetFocus(GetParent());
}

// Escape, Enter and Tab end the edit without reaching the edit control; other characters
// are typed and widen the editor.
void CCellEdit::OnChar(UINT nChar, UINT, UINT) {
    switch (nChar) {
    case VK_ESCAPE:
        m_bCancel = TRUE;
        GiveFocusToList();
        return;
    case VK_RETURN:
        GiveFocusToList();
        return;
    case VK_TAB:
        m_bMove = TRUE;
        ++m_nNextColumn;
        GiveFocusToList();
        return;
    default:
        Default();
        Widen(GetWindowText(), 5);
    }
}

// The editor's keys never reach the dialog: Enter does not press its default button, Escape
// does not close it, Tab does not move the focus, and Ctrl shortcuts act on the text here.
BOOL CCellEdit::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN)
        return CEdit::PreTranslateMessage(pMsg);
    switch (pMsg->wParam) {
    case VK_DOWN:
        m_bMove = TRUE;
        ++m_nNextRow;
        GiveFocusToList();
        return TRUE;
    case VK_UP:
        // On the first row Up only ends the edit.
        if (m_nRow > 0) {
            m_bMove = TRUE;
            --m_nNextRow;
        }
        GiveFocusToList();
        return TRUE;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_TAB:
    case VK_DELETE:
        break;
    default:
        if (!GetKeyState(VK_CONTROL))
            return CEdit::PreTranslateMessage(pMsg);
    }
    ::TranslateMessage(pMsg);
    ::DispatchMessageA(pMsg);
    return TRUE;
}

// Whatever took the focus away, the edit ends here: the text goes to the list's parent in the
// list's name (the list stores it), the next cell is offered, and the editor goes. The next
// cell is taken relative to the edited one; the parent's answer to the end of the edit is
// not read.
void CCellEdit::OnKillFocus(HWND) {
    Default();
    HWND hList = GetParent();
    const UINT_PTR nListId = static_cast<UINT_PTR>(::GetDlgCtrlID(hList));
    const UINT nId = static_cast<UINT>(::GetDlgCtrlID(m_hWnd));
    const CString strText = GetWindowText();
    SendCellNotify(hList, nId, nListId, LVN_ENDLABELEDITA, m_nRow, m_nColumn,
                   m_bCancel ? nullptr : strText.GetString(), strText.GetLength());
    if (m_bMove) {
        if (auto* pList = dynamic_cast<CResultList*>(CWnd::FromHandle(hList))) {
            const CString strNext = pList->GetItemText(m_nNextRow, m_nNextColumn);
            if (SendCellNotify(hList, nId, nId, LVN_BEGINLABELEDITA, m_nNextRow, m_nNextColumn,
                               strNext, strNext.GetLength()) == kGrantEdit)
                pList->EditCell(m_nNextRow, m_nNextColumn);
        }
    }
    DestroyWindow();
}
