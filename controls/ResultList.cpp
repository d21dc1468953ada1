#include "controls/ResultList.h"

void CResultList::PreSubclassWindow() {
    CListCtrl::PreSubclassWindow();
    m_header.SubclassWindow(::GetDlgItem(m_hWnd, 0));
}
