#pragma once

#include "framework/Controls.h"

// The report list of the keyword table.
class CResultList : public CListCtrl {};
