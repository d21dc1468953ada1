#include "app/MainApp.h"

#include "app/MainDialog.h"

#include <cstring>

CMainApp theApp;

BOOL CMainApp::InitInstance() {
    m_pszAppName = _strdup(kAppName);
    CMainDialog dialog(nullptr);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // Do not run the application's message loop: the program ends with the dialog.
    return FALSE;
}
