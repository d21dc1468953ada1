#pragma once

#include "framework/Wnd.h"

#include <commctrl.h>

// The header control: one inline function per message the program sends. Items are read with
// the single-byte character messages.
class CHeaderCtrl : public CWnd {
public:
    // Attributes
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    BOOL GetItem(int nIndex, HDITEMA* pItem) const {
        return static_cast<BOOL>(
            SendMessage(HDM_GETITEMA, nIndex, reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL GetItemRect(int nIndex, RECT* pRect) const {
        return static_cast<BOOL>(
            SendMessage(HDM_GETITEMRECT, nIndex, reinterpret_cast<LPARAM>(pRect)));
    }
    HIMAGELIST GetImageList() const {
        return reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST));
    }
    // Display order: piArray[k] is the index of the item at position k.
    BOOL GetOrderArray(int* piArray, int nCount) const {
        return static_cast<BOOL>(
            SendMessage(HDM_GETORDERARRAY, nCount, reinterpret_cast<LPARAM>(piArray)));
    }
    BOOL SetOrderArray(int nCount, int* piArray) {
        return static_cast<BOOL>(
            SendMessage(HDM_SETORDERARRAY, nCount, reinterpret_cast<LPARAM>(piArray)));
    }
    int OrderToIndex(int nOrder) const {
        return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, nOrder));
    }

    // Operations
    // The item at pInfo->pt (client coordinates), or -1; also fills the flags and item.
    int HitTest(HDHITTESTINFO* pInfo) const {
        return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
    }

    // Overrides
    // Draws an item with HDF_OWNERDRAW.
    virtual void DrawItem(DRAWITEMSTRUCT* pDrawItemStruct) { (void)pDrawItemStruct; }
};
