#pragma once

#include "framework/String.h"
#include "lookup/LookupRecord.h"

#include <vector>

// One row of the result table as the list shows it.
struct CResultRow {
    CString strRank;
    CString strKeyword;
    CString strCount;
};

// The table of a lookup: rank numbers from 1, the keyword rows in the record's order, and the
// seed term's own row placed right before the first keyword row whose count is smaller than
// the seed's. No seed row when no row's count is smaller, or when the record has no rows.
std::vector<CResultRow> BuildResultRows(const CLookupRecord& record);

// Reads the leading number of a count text as "%lf" does ("1,234" reads as 1). FALSE when the
// text does not begin with a number; the value is then left as it was.
bool ReadCount(const CString& strCount, double& value);
