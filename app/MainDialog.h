#pragma once

#include "app/TermEdit.h"
#include "controls/IconButton.h"
#include "controls/ResultList.h"
#include "framework/Dialog.h"

#include <vector>

class CMyThread;

// The program's one window: the keyword field, the result table, the text panel and the
// command buttons and menu.
class CMainDialog : public CDialog {
public:
    explicit CMainDialog(CWnd* pParent = nullptr);
    ~CMainDialog() override = default;

    // Attributes: whether a lookup runs (the wait cursor shows)
    BOOL IsBusy() const { return m_bBusy; }

protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    // Window
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    BOOL OnSetCursor(HWND hWnd, UINT nHitTest, UINT message);
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    void OnAbout();
    void OnHelpPage();
    void OnExit();

    // Search and result table
    void OnSearch();
    void OnLookupDone();

    // Text outputs
    std::vector<CString> ListKeywords() const;
    void ShowText(const CString& strText);
    void OnMetaTags();
    void OnWordsList();
    void OnCommaList();
    void OnClearAll();

    // Copy and save
    void OnCopyText();
    void OnSaveText();

    HCURSOR m_hArrowCursor = nullptr;
    HCURSOR m_hWaitCursor = nullptr;
    BOOL m_bBusy = FALSE;
    CTermEdit m_editTerm;
    CResultList m_listResults;
    CIconButton m_btnSaveText;
    CIconButton m_btnCopyText;
    CIconButton m_btnClearAll;
    CIconButton m_btnMetaTags;
    CIconButton m_btnWordsList;
    CIconButton m_btnCommaList;
    CIconButton m_btnExit;
    CIconButton m_btnSearch;
    // The most recently started worker; not owned, and dangling once that worker has ended.
    CMyThread* m_pLookup = nullptr;
    // Whether m_pLookup's notice has come: from then on its results are on the list.
    BOOL m_bLookupShown = FALSE;
    CString m_strText;
    HICON m_hIcon;
};
