/*
 * Wraps list view messages as typed calls, packing arguments into WPARAM and LPARAM and casting
 * the result back. No list state is kept here: queries ask the control again, so an index a caller
 * holds is good only until items or columns are inserted, deleted or reordered. Calls that build a
 * structure first are defined in the .cpp.
 */
#pragma once

#include "framework/Gdi.h"
#include "framework/Wnd.h"

#include <commctrl.h>

// The list view control: one inline function per message the program sends.
class CListCtrl : public CWnd {
public:
    // Attributes
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    DWORD GetExtendedStyle() const {
        return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
    }
    // The zero WPARAM mask makes the control replace the whole extended style and return the old
    // one; to add a bit, pass GetExtendedStyle() with that bit set.
    DWORD SetExtendedStyle(DWORD dwStyle) {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwStyle));
    }
    HWND GetHeaderCtrl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
    // The text of a cell, whatever its length.
    CString GetItemText(int nItem, int nSubItem) const;
    // pItem->mask picks the fields to read, iItem and iSubItem the cell; for text the caller
    // supplies the buffer.
    BOOL GetItem(LVITEMA* pItem) const {
        return static_cast<BOOL>(SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL SetItem(const LVITEMA* pItem) {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    UINT GetItemState(int nItem, UINT nMask) const {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, nItem, nMask));
    }
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    // The search leaves out nItem itself; -1 starts it before the first item. Passing each result
    // back in visits the matches in turn until -1 comes back.
    int GetNextItem(int nItem, int nFlags) const {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0)));
    }
    BOOL GetItemRect(int nItem, RECT* pRect, UINT nCode) const {
        // The message takes its LVIR_ code in the left field, which the control then overwrites
        // with the result.
        pRect->left = static_cast<LONG>(nCode);
        return static_cast<BOOL>(
            SendMessage(LVM_GETITEMRECT, nItem, reinterpret_cast<LPARAM>(pRect)));
    }
    BOOL GetColumn(int nCol, LVCOLUMNA* pColumn) const {
        return static_cast<BOOL>(
            SendMessage(LVM_GETCOLUMNA, nCol, reinterpret_cast<LPARAM>(pColumn)));
    }
    int GetColumnWidth(int nCol) const {
        return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, nCol));
    }
    // MAKELPARAM keeps the low 16 bits of cx, so LVSCW_AUTOSIZE (-1) travels as 0xFFFF.
    BOOL SetColumnWidth(int nCol, int cx) {
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0)));
    }
    // The columns' indexes in display order, left to right.
    BOOL GetColumnOrderArray(int* piArray, int nCount) const {
        return static_cast<BOOL>(
            SendMessage(LVM_GETCOLUMNORDERARRAY, nCount, reinterpret_cast<LPARAM>(piArray)));
    }
    BOOL SetColumnOrderArray(int nCount, const int* piArray) {
        return static_cast<BOOL>(
            SendMessage(LVM_SETCOLUMNORDERARRAY, nCount, reinterpret_cast<LPARAM>(piArray)));
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }

    // Operations
    int InsertColumn(int nCol, const char* pszHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
    int InsertItem(int nItem, const char* pszItem);
    BOOL SetItemText(int nItem, int nSubItem, const char* pszText);
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    // Later items move down one index, so a loop that deletes several should run from the last
    // item.
    BOOL DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, nItem)); }
    // The item under the point (client coordinates), or -1; the hit flags go to *pFlags.
    int HitTest(CPoint point, UINT* pFlags = nullptr) const;
    BOOL Scroll(CSize size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, size.cx, size.cy)); }
    // With bPartialOK TRUE, an item that already shows in part causes no scrolling.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK) {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, nItem, bPartialOK));
    }
};
