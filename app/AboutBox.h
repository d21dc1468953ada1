#pragma once

#include "framework/Dialog.h"

// The About box: the product's name and version, the notice of rights and the maker's address.
class CAboutBox : public CDialog {
public:
    CAboutBox();
};
