#pragma once

#include "framework/Controls.h"
#include "framework/String.h"

// The in-place editor of one cell of a result list. It opens over the cell with the cell's
// text selected, in the list's font, widens itself as the text grows and ends as soon as it
// loses the focus: it then reports the text to the list's parent in the list's name (Escape
// discards it), offers the next cell when Tab, Up or Down asked for one, and destroys and
// deletes itself. Allocate it with new; nobody keeps or deletes it.
class CCellEdit : public CEdit {
public:
    CCellEdit(int nRow, int nColumn, CString strInitText);

    // Creates the window over the list pParentWnd. TRUE when the editor is open; FALSE when
    // no window could be made, and then the object has already been deleted.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

protected:
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;
    const MessageMap* GetMessageMap() const override;

private:
    ~CCellEdit() override = default;

    int OnCreate(CREATESTRUCTA* pCreate);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKillFocus(HWND hNewWnd);

    // Widens the editor to the text's width in the list's font plus nMargin pixels, up to the
    // list's right edge; it never gets narrower.
    void Widen(const CString& strText, int nMargin);
    // Ends the edit: the focus goes back to the list. The object is gone afterwards.
    void GiveFocusToList();

    int m_nRow;
    int m_nColumn;
    CString m_strInitText;
    BOOL m_bCancel = FALSE;
    BOOL m_bMove = FALSE;
    int m_nNextRow;
    int m_nNextColumn;
    // While Create runs: set when the window went and took the object with it.
    bool* m_pbDeleted = nullptr;
};
