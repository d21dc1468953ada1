/*
 * Fills an OPENFILENAMEA in the constructor, shows the Open or Save As box in DoModal and reads
 * the choice back from m_szFileName. The structure points into this object's own strings and
 * buffer, so these must stay in place and unchanged while it is in use.
 */
#include "framework/FileDialog.h"

#include "framework/App.h"

#include <cstring>

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* pszDefExt, const char* pszFileName,
                         DWORD dwFlags, const char* pszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(pszDefExt), m_strFilter(pszFilter) {
    // The API expects NUL-separated pairs: "Text|*.txt||" becomes "Text", "*.txt" and an empty
    // string that ends the list.
    for (int i = 0; i < m_strFilter.GetLength(); ++i) {
        if (m_strFilter[i] == '|')
            m_strFilter.GetBuffer(0)[i] = '\0';
    }
    if (pszFileName)
        lstrcpynA(m_szFileName, pszFileName, sizeof(m_szFileName));
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    m_ofn.lpstrFilter = m_strFilter.IsEmpty() ? nullptr : m_strFilter.GetString();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof(m_szFileName);
    m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : m_strDefExt.GetString();
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
    if (!m_ofn.hwndOwner) {
        CWnd* pMainWnd = AfxGetMainWnd();
        m_ofn.hwndOwner = pMainWnd ? pMainWnd->GetSafeHwnd() : nullptr;
    }
    const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    // With several files chosen, the buffer holds the folder, then each name, NUL-separated.
    const char* pFirst = m_szFileName;
    const char* pSecond = pFirst + std::strlen(pFirst) + 1;
    // For several files "C:\dir" has length 6 and the name offset is 7; for the single
    // "C:\dir\a.txt" the offset 7 is below the length 12.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && *pSecond &&
        m_ofn.nFileOffset > std::strlen(pFirst)) {
        CString strPath = pFirst;
        if (strPath.Right(1) != "\\")
            strPath += '\\';
        return strPath + pSecond;
    }
    return CString(pFirst);
}
