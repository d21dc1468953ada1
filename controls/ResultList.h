#pragma once

#include "controls/FlatHeaderCtrl.h"
#include "framework/Controls.h"

// The report list of the keyword table. It shows its columns through a flat header that holds
// the sorted column and its direction.
class CResultList : public CListCtrl {
public:
    CResultList() = default;

protected:
    // Attaches the header: the list is bound to an existing list window, whose header exists.
    void PreSubclassWindow() override;

private:
    CFlatHeaderCtrl m_header;
};
