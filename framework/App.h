#pragma once

#include "framework/String.h"
#include "framework/Thread.h"

// The application: one object with static lifetime, run by the framework's WinMain on the
// user-interface thread.
class CWinApp : public CWinThread {
public:
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;

    // Called on the user-interface thread before InitInstance.
    void AttachToCurrentThread(HINSTANCE hInstance);

    // A heap copy owned by the application; message boxes show it as their caption.
    const char* m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();
// A text of the program's string table; empty when it has none of that id.
CString LoadResourceString(UINT nId);
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();

// A message box over the application's main window with the application's name as caption.
// A box with no icon of its own gets the exclamation mark.
int AfxMessageBox(const char* pszText, UINT nType = MB_OK, UINT nIdHelp = 0);
