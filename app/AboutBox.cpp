#include "app/AboutBox.h"

#include "res/resource.h"

// The product's own page at the suggestion service; the label shows the service's home address.
#define PRODUCT_PAGE_URL SUGGEST_SERVICE_ROOT "/about"

CAboutBox::CAboutBox() : CDialog(IDD_ABOUTBOX), m_wndLink(nullptr, FALSE) {}

const MessageMap* CAboutBox::GetMessageMap() const {
    static const MessageMap map(CDialog::GetMessageMap());
    return &map;
}

void CAboutBox::DoDataExchange(CDataExchange*) {}

BOOL CAboutBox::OnInitDialog() {
    m_wndLink.SubclassDlgItem(IDC_WEB_ADDRESS, this);
    m_wndLink.SetTarget(PRODUCT_PAGE_URL);
    CDialog::OnInitDialog();
    return TRUE;
}
