#include "app/MainDialog.h"

#include "app/AboutBox.h"
#include "app/KeywordText.h"
#include "app/ResultRows.h"
#include "app/TextFile.h"
#include "framework/App.h"
#include "framework/FileDialog.h"
#include "framework/Gdi.h"
#include "lookup/MyThread.h"
#include "lookup/Suggestions.h"
#include "res/resource.h"

#include <shellapi.h>

// The help page the About menu opens: the suggestion service's own.
#define HELP_PAGE_URL SUGGEST_SERVICE_ROOT "/help"

CMainDialog::CMainDialog(CWnd* pParent)
    : CDialog(IDD_MAIN_DIALOG, pParent),
      m_hIcon(LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

const MessageMap* CMainDialog::GetMessageMap() const {
    static const MessageEntry entries[] = {
        OnMessage<WM_SYSCOMMAND, &CMainDialog::OnSysCommand>(),
        OnMessage<WM_PAINT, &CMainDialog::OnPaint>(),
        OnMessage<WM_QUERYDRAGICON, &CMainDialog::OnQueryDragIcon>(),
        OnClicked<IDC_SEARCH, &CMainDialog::OnSearch>(),
        OnClicked<IDC_CLEAR_ALL, &CMainDialog::OnClearAll>(),
        OnClicked<IDC_COPY_TEXT, &CMainDialog::OnCopyText>(),
        OnClicked<IDC_META_TAGS, &CMainDialog::OnMetaTags>(),
        OnClicked<IDC_SAVE_TEXT, &CMainDialog::OnSaveText>(),
        OnClicked<IDC_WORDS_LIST, &CMainDialog::OnWordsList>(),
        OnClicked<IDC_COMMA_LIST, &CMainDialog::OnCommaList>(),
        OnClicked<IDC_EXIT, &CMainDialog::OnExit>(),
        OnMessage<WM_SETCURSOR, &CMainDialog::OnSetCursor>(),
        OnMessage<WM_HELP, &CMainDialog::OnHelpInfo>(),
        // Menu commands and the worker's notice, whatever their notification code.
        OnCommandId<IDM_ABOUTBOX, &CMainDialog::OnAbout>(),
        OnCommandId<ID_LOOKUP_DONE, &CMainDialog::OnLookupDone>(),
        OnCommandId<ID_FILE_SAVE_TEXT, &CMainDialog::OnSaveText>(),
        OnCommandId<ID_FILE_EXIT, &CMainDialog::OnExit>(),
        OnCommandId<ID_TOOLS_SEARCH, &CMainDialog::OnSearch>(),
        OnCommandId<ID_TOOLS_CLEAR, &CMainDialog::OnClearAll>(),
        OnCommandId<ID_TOOLS_COPY, &CMainDialog::OnCopyText>(),
        OnCommandId<ID_TOOLS_COLUMN_LIST, &CMainDialog::OnWordsList>(),
        OnCommandId<ID_TOOLS_COMMA_LIST, &CMainDialog::OnCommaList>(),
        OnCommandId<ID_TOOLS_META_TAGS, &CMainDialog::OnMetaTags>(),
        OnCommandId<ID_HELP_PAGE, &CMainDialog::OnHelpPage>(),
    };
    static const MessageMap map(entries, CDialog::GetMessageMap());
    return &map;
}

void CMainDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_KEYWORD, m_editTerm);
    DDX_Control(pDX, IDC_RESULT_LIST, m_listResults);
    DDX_Text(pDX, IDC_TEXT_PANEL, m_strText);
}

BOOL CMainDialog::OnInitDialog() {
    HMENU hMenu = LoadMenuA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAIN_MENU));
    m_hArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    m_hWaitCursor = LoadCursorA(nullptr, IDC_WAIT);
    m_bBusy = FALSE;
    SetMenu(hMenu);
    CDialog::OnInitDialog();

    const struct {
        CIconButton& button;
        UINT nId, nIcon, nTip;
    } buttons[] = {
        {m_btnCopyText, IDC_COPY_TEXT, IDI_COPY_TEXT, IDS_TIP_COPY_TEXT},
        {m_btnSaveText, IDC_SAVE_TEXT, IDI_SAVE_TEXT, IDS_TIP_SAVE_TEXT},
        {m_btnClearAll, IDC_CLEAR_ALL, IDI_CLEAR_ALL, IDS_TIP_CLEAR_ALL},
        {m_btnMetaTags, IDC_META_TAGS, IDI_META_TAGS, IDS_TIP_META_TAGS},
        {m_btnWordsList, IDC_WORDS_LIST, IDI_WORDS_LIST, IDS_TIP_WORDS_LIST},
        {m_btnCommaList, IDC_COMMA_LIST, IDI_COMMA_LIST, IDS_TIP_COMMA_LIST},
        {m_btnExit, IDC_EXIT, IDI_EXIT, IDS_TIP_EXIT},
        {m_btnSearch, IDC_SEARCH, IDI_SEARCH, IDS_TIP_SEARCH},
    };
    for (const auto& b : buttons) {
        b.button.SubclassDlgItem(b.nId, this);
        b.button.LoadIcons(b.nIcon, 0);
        b.button.SetTipText(b.nTip, TRUE);
    }

    if (HMENU hSysMenu = GetSystemMenu(FALSE)) {
        const CString strAbout = LoadResourceString(IDS_ABOUTBOX);
        if (!strAbout.IsEmpty()) {
            AppendMenuA(hSysMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(hSysMenu, MF_STRING, IDM_ABOUTBOX, strAbout);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(static_cast<HICON>(LoadImageA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME),
                                          IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                          GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)),
            FALSE);

    m_listResults.InsertColumn(0, "Popularity", LVCFMT_LEFT, 70);
    m_listResults.InsertColumn(1, "Similar Keywords", LVCFMT_LEFT, 201);
    m_listResults.InsertColumn(2, "Counter", LVCFMT_LEFT, 70);
    m_listResults.SetExtendedStyle(m_listResults.GetExtendedStyle() | LVS_EX_GRIDLINES |
                                   LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);

    m_editTerm.SetFocus();
    return FALSE;
}

// Window

void CMainDialog::OnSysCommand(UINT nID, LPARAM) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
        OnAbout();
    else
        Default();
}

void CMainDialog::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT rect;
    GetClientRect(&rect);
    const int x = (rect.right - rect.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (rect.bottom - rect.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HCURSOR CMainDialog::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

// The system asks the parent first, so this sets the cursor over the controls as well.
BOOL CMainDialog::OnSetCursor(HWND, UINT nHitTest, UINT) {
    if (nHitTest != HTCLIENT)
        return static_cast<BOOL>(Default());
    SetCursor(m_bBusy ? m_hWaitCursor : m_hArrowCursor);
    return TRUE;
}

BOOL CMainDialog::OnHelpInfo(HELPINFO*) {
    return FALSE;
}

void CMainDialog::OnAbout() {
    CAboutBox about;
    about.DoModal();
}

void CMainDialog::OnHelpPage() {
    ShellExecuteA(nullptr, "open", HELP_PAGE_URL, nullptr, nullptr, SW_SHOWMAXIMIZED);
}

// Destroying the main window ends the modal loop, and with it the program.
void CMainDialog::OnExit() {
    DestroyWindow();
}

// Search and result table

void CMainDialog::OnSearch() {
    const CString strTerm = m_editTerm.GetWindowText();
    UpdateData(TRUE);
    if (strTerm.IsEmpty()) {
        AfxMessageBox("Enter Keyword!");
        m_editTerm.SetFocus();
        return;
    }
    m_bBusy = TRUE;
    CMyThread* pLookup = static_cast<CMyThread*>(AfxBeginThread(
        RUNTIME_CLASS(CMyThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr));
    if (!pLookup) {
        // No lookup runs, so no notice would ever clear the wait cursor.
        m_bBusy = FALSE;
        return;
    }
    m_pLookup = pLookup;
    m_bLookupShown = FALSE;
    m_pLookup->m_strTerm = strTerm;
    ResumeThread(m_pLookup->m_hThread);
}

// Runs inside the worker's notice: the worker that sent it is blocked and holds the lookup
// lock. Only the newest worker's record is ever shown, and it is read only when that worker
// is the sender: any other worker is waiting for the lock (its record still empty, or being
// emptied) or has ended and deleted itself. Older lookups' notices therefore show what the
// newest record holds at that moment: nothing before its own notice, its rows after it.
void CMainDialog::OnLookupDone() {
    m_bBusy = FALSE;
    // A notice that no worker sent (another program can send one, before any search too)
    // has no record behind it.
    if (!m_pLookup || !CMyThread::Notifying())
        return;
    const bool fromNewest = CMyThread::Notifying() == m_pLookup;
    if (!fromNewest && m_bLookupShown)
        return;
    // The list draws once, when all rows are in, not once per row.
    m_listResults.SetRedraw(FALSE);
    m_listResults.DeleteAllItems();
    if (fromNewest) {
        m_bLookupShown = TRUE;
        for (const CResultRow& row : BuildResultRows(*m_pLookup)) {
            const int item = m_listResults.InsertItem(m_listResults.GetItemCount(), row.strRank);
            m_listResults.SetItemText(item, 1, row.strKeyword);
            m_listResults.SetItemText(item, 2, row.strCount);
        }
    }
    m_listResults.SetRedraw(TRUE);
    m_listResults.Invalidate();
}

// Text outputs

std::vector<CString> CMainDialog::ListKeywords() const {
    std::vector<CString> keywords;
    for (int row = 0; row < m_listResults.GetItemCount(); ++row)
        keywords.push_back(m_listResults.GetItemText(row, 1));
    return keywords;
}

void CMainDialog::ShowText(const CString& strText) {
    m_strText = strText;
    UpdateData(FALSE);
}

void CMainDialog::OnMetaTags() {
    if (m_listResults.GetItemCount() == 0) {
        AfxMessageBox("Keywords list is empty!");
        return;
    }
    ShowText(BuildMetaTag(ListKeywords()));
}

void CMainDialog::OnWordsList() {
    ShowText(BuildWordsList(ListKeywords()));
}

void CMainDialog::OnCommaList() {
    ShowText(BuildCommaList(ListKeywords()));
}

// A lookup still running fills the list again when it completes.
void CMainDialog::OnClearAll() {
    m_editTerm.SetWindowText("");
    m_listResults.DeleteAllItems();
    ShowText(CString());
}

// Copy and save

void CMainDialog::OnCopyText() {
    if (!OpenClipboard(m_hWnd))
        return;
    UpdateData(TRUE);
    if (HGLOBAL hText = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, m_strText.GetLength() + 1)) {
        char* pText = static_cast<char*>(GlobalLock(hText));
        memcpy(pText, m_strText.GetString(), m_strText.GetLength() + 1);
        GlobalUnlock(hText);
        EmptyClipboard();
        if (!SetClipboardData(CF_TEXT, hText))
            GlobalFree(hText);
    }
    CloseClipboard();
}

// Saves m_strText as the last output, Clear All or exchange from the panel left it: text typed
// into the panel since then is not saved.
void CMainDialog::OnSaveText() {
    if (m_strText.IsEmpty()) {
        AfxMessageBox("There is no text to save!");
        return;
    }
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT,
                       "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    char szFolder[255];
    const DWORD length = GetModuleFileNameA(nullptr, szFolder, sizeof(szFolder));
    CString strFolder(szFolder, static_cast<int>(length));
    strFolder = strFolder.Left(strFolder.ReverseFind('\\'));
    dialog.m_ofn.lpstrInitialDir = strFolder;
    if (dialog.DoModal() != IDOK)
        return;

    CString strPath = dialog.GetPathName();
    // A name whose extension has three characters is kept; any other gets ".txt".
    if (strPath.GetLength() < 4 || strPath[strPath.GetLength() - 4] != '.')
        strPath += ".txt";
    if (!SaveTextFile(strPath, m_strText))
        AfxMessageBox("Could not save symbol list file");
}
