#pragma once

// The test run's stand-in browser (tools/wine-test.sh writes it): a script that notes down every
// address it is asked to open, in the file TARVELO_OPENED_ADDRESSES names.

#include <windows.h>

// Points Wine's browser setting at the stand-in while it lives.
class CStandInBrowser {
public:
    explicit CStandInBrowser(const char* pszScript) {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineBrowser", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &m_hKey, nullptr);
        RegSetValueExA(m_hKey, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(pszScript),
                       lstrlenA(pszScript) + 1);
    }
    ~CStandInBrowser() {
        RegDeleteValueA(m_hKey, "Browsers");
        RegCloseKey(m_hKey);
    }
    CStandInBrowser(const CStandInBrowser&) = delete;
    CStandInBrowser& operator=(const CStandInBrowser&) = delete;

private:
    HKEY m_hKey = nullptr;
};
