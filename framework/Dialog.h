#pragma once

#include "framework/Wnd.h"

class CDialog;

// One direction of dialog data exchange: controls to members (save) or members to controls.
struct CDataExchange {
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// A dialog built from a template in the program's resources. DoModal runs the framework's own
// modal loop, so every message passes PreTranslateMessage of its window and of each parent up to
// the dialog, whose own calls IsDialogMessage.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParent = nullptr)
        : m_nIDTemplate(nIDTemplate), m_pParent(pParent) {}
    ~CDialog() override;

    // Operations
    virtual INT_PTR DoModal();
    // Creates the dialog without running a loop (DoModal does, and so do the tests).
    BOOL Create();
    // Ends the modal loop with nResult; the window is destroyed when the loop ends.
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Runs the modal loop until EndDialog or until the window is destroyed.
    int RunModalLoop();
    bool IsModalLoopDone() const { return m_bLoopDone; }

    // Overrides
    virtual BOOL OnInitDialog(); // exchanges data into the controls
    virtual void OnOK();         // exchanges data out of the controls, then ends with IDOK
    virtual void OnCancel();     // ends with IDCANCEL
    virtual void DoDataExchange(CDataExchange*) {}
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;
    const MessageMap* GetMessageMap() const override;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept;
    HWND OwnerWindow() const;

    UINT m_nIDTemplate;
    CWnd* m_pParent;
    int m_nModalResult = -1;
    bool m_bLoopDone = false;
};

// Binds a member control object to the dialog's control nIDC (once).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Moves a control's text to or from a string member.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
