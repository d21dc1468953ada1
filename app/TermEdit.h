#pragma once

#include "framework/Controls.h"

// The keyword field: it takes every key itself, and Enter starts a search.
class CTermEdit : public CEdit {
protected:
    const MessageMap* GetMessageMap() const override;

private:
    UINT OnGetDlgCode();
};
