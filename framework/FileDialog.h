#pragma once

#include "framework/String.h"
#include "framework/Wnd.h"

#include <commdlg.h>

// The common Open or Save As dialog in the Explorer style. The filter takes the form
// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||".
class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, const char* pszDefExt = nullptr,
                const char* pszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const char* pszFilter = nullptr, CWnd* pParentWnd = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    INT_PTR DoModal();
    // The full path of the (first) chosen file.
    CString GetPathName() const;

    OPENFILENAMEA m_ofn{};

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFilter; // with NULs in place of the bars
    char m_szFileName[4096] = {};
};
