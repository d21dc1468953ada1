#include "app/MainApp.h"

#include "app/MainDialog.h"

#include <cstring>

CMainApp theApp;

BOOL CMainApp::InitInstance() {
    m_pszAppName = _strdup(kAppName);
    CMainDialog dialog(nullptr);
    // Through SetMainWnd: a lookup worker may read the main window while the dialog ends.
    SetMainWnd(&dialog);
    dialog.DoModal();
    SetMainWnd(nullptr);
    // Do not run the application's message loop: the program ends with the dialog.
    return FALSE;
}
