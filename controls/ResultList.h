#pragma once

#include "controls/FlatHeaderCtrl.h"
#include "framework/Controls.h"

class CCellEdit;

// The report list of the keyword table. A click on a column's header sorts the rows by that
// column's text (a second click reverses the order), the arrow showing on the flat header;
// Delete removes the first selected row. For a parent that grants it cell by cell (answering
// the begin-edit request with 2), a click on the focused row or F2 opens an editor on a cell.
class CResultList : public CListCtrl {
public:
    CResultList() = default;

    // Operations
    // Sorts rows nLow to nHigh (both included; nHigh -1: the last row) by the text of column
    // nColumn, as bytes. FALSE when there is no such column or fewer than two rows to sort.
    BOOL SortRows(int nColumn, BOOL bAscending, int nLow = 0, int nHigh = -1);
    // The row under the point (client coordinates) or -1; the column under it goes to
    // *pColumn (0 when no cell is hit). A point on a column boundary is in the left column.
    int HitTestCell(CPoint point, int* pColumn = nullptr) const;
    // Scrolls the cell into view and opens an editor on it, which deletes itself when the
    // edit ends; null when the cell cannot be edited. Nobody keeps the returned pointer.
    CCellEdit* EditCell(int nRow, int nColumn);

protected:
    // Attaches the header: the list is bound to an existing list window, whose header exists.
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    const MessageMap* GetMessageMap() const override;

private:
    int GetColumnCount() const { return m_header.GetItemCount(); }
    // Sum of the widths of the columns displayed left of column nColumn.
    int ColumnOffset(int nColumn) const;
    void SwapRows(int nRowA, int nRowB);
    // Asks the parent whether cell (nRow, nColumn) may be edited; TRUE when it grants it.
    BOOL RequestEdit(int nRow, int nColumn);

    LRESULT OnColumnClick(NMLISTVIEW& info);
    LRESULT OnEndLabelEdit(NMLVDISPINFOA& info);
    void OnLButtonDown(UINT nFlags, CPoint point);
    UINT OnGetDlgCode();
    void OnVScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);
    void OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);

    CFlatHeaderCtrl m_header;
    // With full-row select, the row whose click only selected it: a later click on it, while
    // it has the focus, asks to edit the clicked cell. Kept across sorting and refilling.
    int m_nLastClickRow = -1;
};
