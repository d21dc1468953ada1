#include "app/ResultRows.h"

#include <cmath>
#include <cstdio>

bool ReadCount(const CString& strCount, double& value) {
    return std::sscanf(strCount.GetString(), "%lf", &value) == 1;
}

namespace {

CString RankText(unsigned rank) {
    CString text;
    text.Format("%u", rank);
    return text;
}

} // namespace

std::vector<CResultRow> BuildResultRows(const CLookupRecord& record) {
    std::vector<CResultRow> rows;
    const int n = record.m_nResults;
    if (n <= 0)
        return rows;
    // A seed count that is no number places no seed row: a page without a seed row leaves
    // it empty. A row count that is no number keeps the previous row's; before the first
    // number there is none smaller than the seed's.
    double seed = -HUGE_VAL;
    ReadCount(record.m_strSeedCount, seed);
    double row = HUGE_VAL;
    bool inserted = false;
    rows.reserve(n + 1);
    for (int i = 1; i <= n; ++i) {
        const int k = i - 1;
        ReadCount(record.m_strCount[k], row);
        if (!inserted && seed > row) {
            rows.push_back({RankText(i), record.m_strSeedTerm, record.m_strSeedCount});
            inserted = true;
        }
        rows.push_back(
            {RankText(inserted ? i + 1 : i), record.m_strKeyword[k], record.m_strCount[k]});
    }
    return rows;
}
