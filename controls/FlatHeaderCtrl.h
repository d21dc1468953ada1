#pragma once

#include "framework/HeaderCtrl.h"

// The result list's column header, painted flat with the sort arrow.
class CFlatHeaderCtrl : public CHeaderCtrl {
public:
    CFlatHeaderCtrl() = default;

    // Operations
    // Shows the arrow on item nItem (-1 or a number naming no item: no arrow) and repaints.
    void SetSortArrow(int nItem, BOOL bAscending);
    // The item that shows the arrow, -1 when none; its direction goes to *pbAscending.
    int GetSortArrow(BOOL* pbAscending) const;

private:
    BOOL m_bAscending = FALSE;
    int m_nSortItem = -1;
};
