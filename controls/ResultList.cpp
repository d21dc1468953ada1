#include "controls/ResultList.h"

#include "controls/CellEdit.h"
#include "controls/CellNotify.h"
#include "res/resource.h"

#include <algorithm>
#include <vector>

namespace {

// Orders texts by their bytes as unsigned values, a prefix first; under a double-byte code page
// a lead byte and its trail byte make one 16-bit unit.
int CompareText(const CString& strA, const CString& strB) {
    const auto* pA = reinterpret_cast<const unsigned char*>(strA.GetString());
    const auto* pB = reinterpret_cast<const unsigned char*>(strB.GetString());
    for (;;) {
        unsigned unitA = *pA++, unitB = *pB++;
        if (unitA && *pA && IsDBCSLeadByte(static_cast<BYTE>(unitA)))
            unitA = unitA << 8 | *pA++;
        if (unitB && *pB && IsDBCSLeadByte(static_cast<BYTE>(unitB)))
            unitB = unitB << 8 | *pB++;
        if (unitA != unitB)
            return unitA < unitB ? -1 : 1;
        if (!unitA)
            return 0;
    }
}

// The attributes that travel with a row when rows swap: image, item data and every state bit
// but the ones reserved.
constexpr UINT kRowAttributes = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
constexpr UINT kRowStates = 0xFF0F;

} // namespace

const MessageMap* CResultList::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnNotifyReflect<LVN_COLUMNCLICK, &CResultList::OnColumnClick>(),
        OnNotifyReflect<LVN_ENDLABELEDITA, &CResultList::OnEndLabelEdit>(),
        OnMessage<WM_LBUTTONDOWN, &CResultList::OnLButtonDown>(),
        OnMessage<WM_GETDLGCODE, &CResultList::OnGetDlgCode>(),
        OnMessage<WM_VSCROLL, &CResultList::OnVScroll>(),
        OnMessage<WM_HSCROLL, &CResultList::OnHScroll>(),
    };
    static const MessageMap map(entries, CListCtrl::GetMessageMap());
    return &map;
}

void CResultList::PreSubclassWindow() {
    CListCtrl::PreSubclassWindow();
    m_header.SubclassWindow(::GetDlgItem(m_hWnd, 0));
}

// Sorting

LRESULT CResultList::OnColumnClick(NMLISTVIEW& info) {
    const int nColumn = info.iSubItem;
    BOOL bAscending = TRUE;
    const int nSorted = m_header.GetSortArrow(&bAscending);
    bAscending = nColumn == nSorted ? !bAscending : TRUE;
    m_header.SetSortArrow(nColumn, bAscending);
    // One paint when the rows are in order, not one per rewritten cell.
    SetRedraw(FALSE);
    SortRows(nColumn, bAscending, 0, -1);
    SetRedraw(TRUE);
    Invalidate();
    return 0;
}

// A quicksort on the control's own rows: texts are read from the cells at each comparison and
// a swap rewrites both rows, so no copy of the table is kept.
BOOL CResultList::SortRows(int nColumn, BOOL bAscending, int nLow, int nHigh) {
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return FALSE;
    if (nHigh == -1)
        nHigh = GetItemCount() - 1;
    if (nLow < 0 || nHigh >= GetItemCount() || nHigh <= nLow)
        return FALSE;
    const CString strPivot = GetItemText((nLow + nHigh) / 2, nColumn);
    // Negative when the row's text belongs before the pivot in the sort's direction.
    auto order = [&](int nRow) {
        const int comparison = CompareText(GetItemText(nRow, nColumn), strPivot);
        return bAscending ? comparison : -comparison;
    };
    int lo = nLow, hi = nHigh;
    while (lo <= hi) {
        while (lo < nHigh && order(lo) < 0)
            ++lo;
        while (hi > nLow && order(hi) > 0)
            --hi;
        if (lo <= hi) {
            // Rows of equal texts stay where they are.
            if (CompareText(GetItemText(lo, nColumn), GetItemText(hi, nColumn)) != 0)
                SwapRows(lo, hi);
            ++lo;
            --hi;
        }
    }
    if (nLow < hi)
        SortRows(nColumn, bAscending, nLow, hi);
    if (lo < nHigh)
        SortRows(nColumn, bAscending, lo, nHigh);
    return TRUE;
}

// Exchanges two rows' texts, images, item data and states, so selection and focus travel too.
void CResultList::SwapRows(int nRowA, int nRowB) {
    const int nColumns = GetColumnCount();
    std::vector<CString> textsA;
    for (int nColumn = 0; nColumn < nColumns; ++nColumn)
        textsA.push_back(GetItemText(nRowA, nColumn));
    LVITEMA itemA{}, itemB{};
    for (LVITEMA* pItem : {&itemA, &itemB}) {
        pItem->mask = kRowAttributes;
        pItem->stateMask = kRowStates;
    }
    itemA.iItem = nRowA;
    itemB.iItem = nRowB;
    GetItem(&itemA);
    GetItem(&itemB);

    for (int nColumn = 0; nColumn < nColumns; ++nColumn)
        SetItemText(nRowA, nColumn, GetItemText(nRowB, nColumn));
    itemB.iItem = nRowA;
    SetItem(&itemB);
    for (int nColumn = 0; nColumn < nColumns; ++nColumn)
        SetItemText(nRowB, nColumn, textsA[nColumn]);
    itemA.iItem = nRowB;
    SetItem(&itemA);
}

// Deleting

// The dialog manager asks once per key-down, passing the key along, so a held Delete key
// deletes one row per repeat.
UINT CResultList::OnGetDlgCode() {
    const auto* pKey = reinterpret_cast<const MSG*>(GetCurrentMessage()->lParam);
    if (pKey && pKey->message == WM_KEYDOWN && pKey->wParam == VK_DELETE) {
        const int nRow = GetNextItem(-1, LVNI_SELECTED);
        if (nRow != -1) {
            DeleteItem(nRow);
            if (GetItemCount() <= 11)
                SetColumnWidth(1, 315);
        }
    }
    return static_cast<UINT>(Default()) | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}

// Cells

int CResultList::ColumnOffset(int nColumn) const {
    const int nColumns = GetColumnCount();
    std::vector<int> order(nColumns);
    if (nColumns == 0 || !GetColumnOrderArray(order.data(), nColumns))
        return 0;
    int offset = 0;
    for (int nIndex : order) {
        if (nIndex == nColumn)
            break;
        offset += GetColumnWidth(nIndex);
    }
    return offset;
}

int CResultList::HitTestCell(CPoint point, int* pColumn) const {
    if (pColumn)
        *pColumn = 0;
    if ((GetWindowLongA(m_hWnd, GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT)
        return HitTest(point);
    const int nColumns = GetColumnCount();
    std::vector<int> order(nColumns);
    if (nColumns > 0)
        GetColumnOrderArray(order.data(), nColumns);
    const int nTop = GetTopIndex();
    // The row below the last whole one counts too: it may show in part.
    const int nLast = std::min(nTop + GetCountPerPage(), GetItemCount() - 1);
    for (int nRow = nTop; nRow <= nLast; ++nRow) {
        CRect rect;
        if (!GetItemRect(nRow, &rect, LVIR_BOUNDS) || !rect.PtInRect(point))
            continue;
        int x = rect.left;
        for (int nIndex : order) {
            const int width = GetColumnWidth(nIndex);
            if (x <= point.x && point.x <= x + width) {
                if (pColumn)
                    *pColumn = nIndex;
                return nRow;
            }
            x += width;
        }
    }
    return -1;
}

BOOL CResultList::RequestEdit(int nRow, int nColumn) {
    const CString strText = GetItemText(nRow, nColumn);
    const UINT nId = static_cast<UINT>(::GetDlgCtrlID(m_hWnd));
    return SendCellNotify(m_hWnd, nId, nId, LVN_BEGINLABELEDITA, nRow, nColumn, strText,
                          strText.GetLength()) == kGrantEdit;
}

void CResultList::OnLButtonDown(UINT, CPoint point) {
    Default();
    int nColumn = 0;
    const int nRow = HitTestCell(point, &nColumn);
    if (nRow == -1)
        return;
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    if (!(GetItemState(nRow, LVIS_FOCUSED) & LVIS_FOCUSED)) {
        SetItemState(nRow, both, both);
        return;
    }
    if ((GetExtendedStyle() & LVS_EX_FULLROWSELECT) && nRow != m_nLastClickRow) {
        // The first click on a row only selects it.
        m_nLastClickRow = nRow;
        SetItemState(nRow, both, both);
        return;
    }
    if ((GetWindowLongA(m_hWnd, GWL_STYLE) & LVS_EDITLABELS) && RequestEdit(nRow, nColumn))
        EditCell(nRow, nColumn);
}

// F2 asks for column 0 of the focused row, also when no row has the focus (row -1), and goes
// on its normal way afterwards.
BOOL CResultList::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F2) {
        const int nRow = GetNextItem(-1, LVNI_FOCUSED);
        if (RequestEdit(nRow, 0))
            EditCell(nRow, 0);
    }
    return CListCtrl::PreTranslateMessage(pMsg);
}

CCellEdit* CResultList::EditCell(int nRow, int nColumn) {
    if (!EnsureVisible(nRow, TRUE))
        return nullptr;
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return nullptr;
    const int width = GetColumnWidth(nColumn);
    if (width < 5)
        return nullptr;
    const int offset = ColumnOffset(nColumn);
    CRect rect, client;
    GetItemRect(nRow, &rect, LVIR_BOUNDS);
    GetClientRect(&client);
    // A cell outside the client area is scrolled to its left edge.
    const int x = rect.left + offset;
    if (x < 0 || x > client.right) {
        Scroll(CSize(x, 0));
        rect.left -= x;
    }

    LVCOLUMNA column{};
    column.mask = LVCF_FMT;
    GetColumn(nColumn, &column);
    DWORD dwAlign = ES_CENTER; // also for the format bits 3, which name no alignment
    switch (column.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_LEFT:
        dwAlign = ES_LEFT;
        break;
    case LVCFMT_RIGHT:
        dwAlign = ES_RIGHT;
        break;
    }

    // From 4 pixels inside the cell to, room allowing, 4 pixels beyond its right edge.
    CRect editRect(rect.left + offset + 4, rect.top, 0, rect.bottom);
    editRect.right = std::min<LONG>(editRect.left + width, client.right);
    auto* pEdit = new CCellEdit(nRow, nColumn, GetItemText(nRow, nColumn));
    if (!pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | dwAlign, editRect, this,
                       IDC_CELL_EDIT))
        return nullptr;
    return pEdit;
}

LRESULT CResultList::OnEndLabelEdit(NMLVDISPINFOA& info) {
    if (!info.item.pszText)
        return 0;
    SetItemText(info.item.iItem, info.item.iSubItem, info.item.pszText);
    return 1;
}

// Scrolling

// A scroll-bar click first takes the focus, which ends an open cell edit, then scrolls.
void CResultList::OnVScroll(UINT, UINT, HWND) {
    if (::GetFocus() != m_hWnd)
        SetFocus();
    Default();
}

void CResultList::OnHScroll(UINT, UINT, HWND) {
    if (::GetFocus() != m_hWnd)
        SetFocus();
    Default();
}
