#pragma once

#include "framework/String.h"

// What one lookup produces: the seed term's own row and up to kMaxResults keyword rows.
// The worker thread carries these fields; the main dialog reads them while the worker waits.
struct CLookupRecord {
    static constexpr int kMaxResults = 200;

    CString m_strTerm;
    CString m_strKeyword[kMaxResults];
    CString m_strCount[kMaxResults];
    CString m_strSeedTerm;
    CString m_strSeedCount;
    int m_nResults = 0;
};
