#include "controls/FlatHeaderCtrl.h"

void CFlatHeaderCtrl::SetSortArrow(int nItem, BOOL bAscending) {
    m_bAscending = bAscending;
    m_nSortItem = nItem;
    Invalidate(TRUE);
}

int CFlatHeaderCtrl::GetSortArrow(BOOL* pbAscending) const {
    if (pbAscending)
        *pbAscending = m_bAscending;
    return m_nSortItem;
}
