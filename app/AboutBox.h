#pragma once

#include "controls/StaticLink.h"
#include "framework/Dialog.h"

// The About box: the product's name and version, the notice of rights and the maker's address
// as a link to the product's page.
class CAboutBox : public CDialog {
public:
    CAboutBox();
    ~CAboutBox() override = default;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    const MessageMap* GetMessageMap() const override;

private:
    CStaticLink m_wndLink;
};
