#pragma once

#include <windows.h>
#include <commctrl.h>

// Sends a list view display-info notification about one cell (nRow, nColumn) in the list's
// name to the list's parent, synchronously, and gives the parent's answer. The text may be
// null; cchTextMax carries nTextLength, its length in bytes without the terminator.
inline LRESULT SendCellNotify(HWND hList, UINT_PTR nIdFrom, WPARAM wParam, UINT nCode, int nRow,
                              int nColumn, const char* pszText, int nTextLength) {
    NMLVDISPINFOA info{};
    info.hdr.hwndFrom = hList;
    info.hdr.idFrom = nIdFrom;
    info.hdr.code = nCode;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = nRow;
    info.item.iSubItem = nColumn;
    info.item.pszText = const_cast<char*>(pszText);
    info.item.cchTextMax = nTextLength;
    return SendMessageA(GetParent(hList), WM_NOTIFY, wParam, reinterpret_cast<LPARAM>(&info));
}

// The answer with which a parent grants a begin-edit request; any other answer refuses.
constexpr LRESULT kGrantEdit = 2;
