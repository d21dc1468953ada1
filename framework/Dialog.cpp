/*
 * Runs dialogs built from templates. Create passes the object to DialogProc as the creation
 * parameter, and on WM_INITDIALOG that subclasses the window, so later messages go through the
 * message map. DoModal disables the owner, pumps messages until m_bLoopDone is set or the window
 * is gone, then destroys what is left. UpdateData moves data between controls and members by
 * calling the virtual DoDataExchange.
 */
#include "framework/Dialog.h"

#include "framework/App.h"

// Messages sent during this destruction reach CDialog's overrides, not those of a derived class,
// whose part has already ended.
CDialog::~CDialog() {
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

const MessageMap* CDialog::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnMessage<WM_INITDIALOG, &CDialog::OnInitDialog>(),
        OnCommandId<IDOK, &CDialog::OnOK>(),
        OnCommandId<IDCANCEL, &CDialog::OnCancel>(),
    };
    static const MessageMap map(entries, CWnd::GetMessageMap());
    return &map;
}

HWND CDialog::OwnerWindow() const {
    if (m_pParent)
        return m_pParent->GetSafeHwnd();
    CWnd* pMainWnd = AfxGetMainWnd();
    // A dialog that is itself the main window gets no owner.
    return pMainWnd && pMainWnd != this ? pMainWnd->GetSafeHwnd() : nullptr;
}

BOOL CDialog::Create() {
    // Reset before the window exists, because OnInitDialog runs inside the creation call and may
    // already call EndDialog.
    m_bLoopDone = false;
    m_nModalResult = -1;
    HWND hWnd =
        CreateDialogParamA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), OwnerWindow(),
                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    return hWnd != nullptr;
}

INT_PTR CDialog::DoModal() {
    HWND owner = OwnerWindow();
    // An owner that was already disabled, as under nested dialogs, is left alone here and not
    // enabled at the end.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);
    INT_PTR result = -1;
    if (Create()) {
        // A template without WS_VISIBLE is shown here, as the dialog manager's own boxes are.
        ShowWindow(m_hWnd, SW_SHOWNORMAL);
        result = RunModalLoop();
    }
    if (disableOwner) {
        // Enable the owner before the dialog goes, so the focus returns to it.
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
    return result;
}

int CDialog::RunModalLoop() {
    CWinThread* pThread = AfxGetThread();
    while (!m_bLoopDone && m_hWnd) {
        if (!pThread->PumpMessage()) {
            PostQuitMessage(0); // let the enclosing loop see it too
            break;
        }
    }
    m_bLoopDone = true;
    // Still -1 if the loop ended without EndDialog, through WM_QUIT or the window's destruction.
    return m_nModalResult;
}

// Hides the window without destroying it, since the caller is often one of its own handlers.
void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bLoopDone = true;
    if (m_hWnd)
        ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx{this, bSaveAndValidate};
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    return IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::PostNcDestroy() {
    m_bLoopDone = true;
}

// The dialog manager's procedure sees only WM_INITDIALOG: from then on the window is subclassed
// and CWnd's procedure dispatches every message, falling back to the dialog class's own.
INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam,
                                     LPARAM lParam) noexcept {
    if (message != WM_INITDIALOG)
        return FALSE;
    CDialog* pDialog = reinterpret_cast<CDialog*>(lParam);
    pDialog->SubclassWindow(hWnd);
    return Dispatch(pDialog, MSG{hWnd, message, wParam, lParam, 0, {0, 0}});
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // UpdateData runs in OnInitDialog and again in OnOK; without this test the second exchange
    // would subclass the control again.
    if (!rControl.GetSafeHwnd())
        rControl.SubclassDlgItem(nIDC, pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hControl = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const int length = GetWindowTextLengthA(hControl);
        // The size passed counts the terminating NUL: "abc" has length 3 and needs 4.
        GetWindowTextA(hControl, value.GetBuffer(length), length + 1);
        value.ReleaseBuffer();
    } else {
        SetWindowTextA(hControl, value);
    }
}
