/*
 * Fills the list view's message structures for the calls that need more than a one-line wrapper.
 * Each structure starts zeroed, so a field left unset reads as 0, and where a message uses a mask,
 * it names the fields that count. The item-data pair goes through GetItem and SetItem; the rest
 * send their message directly.
 */
#include "framework/ListCtrl.h"

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // The list writes no NUL and returns a wrong length when the buffer is too short (Wine
    // does), so grow the buffer until the text ends well inside it.
    CString strText;
    for (int size = 256;; size *= 2) {
        LVITEMA item{};
        item.iSubItem = nSubItem;
        item.pszText = strText.GetBuffer(size);
        item.cchTextMax = size;
        const int length =
            static_cast<int>(SendMessage(LVM_GETITEMTEXTA, nItem, reinterpret_cast<LPARAM>(&item)));
        // At size 256 a length of 254 is accepted, while 255 may be a cut text and leads to
        // another try with 512.
        if (length < size - 1) {
            strText.ReleaseBuffer(length);
            return strText;
        }
    }
}

int CListCtrl::InsertColumn(int nCol, const char* pszHeading, int nFormat, int nWidth) {
    LVCOLUMNA column{};
    // A negative nWidth leaves LVCF_WIDTH out, so the control ignores cx.
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM | (nWidth >= 0 ? LVCF_WIDTH : 0);
    column.fmt = nFormat;
    column.cx = nWidth;
    column.pszText = const_cast<char*>(pszHeading);
    column.iSubItem = nCol;
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMNA, nCol, reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int nItem, const char* pszItem) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<char*>(pszItem);
    return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const char* pszText) {
    LVITEMA item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<char*>(pszText);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, nItem, reinterpret_cast<LPARAM>(&item)));
}

// Only the bits in nMask change; the others keep their state. An nItem of -1 applies the change to
// all items.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEMA item{};
    item.state = nState;
    item.stateMask = nMask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, nItem, reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // A failed read gives 0, which a caller can't tell from a stored 0.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}

int CListCtrl::HitTest(CPoint point, UINT* pFlags) const {
    LVHITTESTINFO info{};
    info.pt = point;
    const int item = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (pFlags)
        *pFlags = info.flags;
    return item;
}
