#pragma once

#include "framework/Gdi.h"

// A device context that collects a paint in an off-screen bitmap of the target's clip box and
// copies it to the target in one BitBlt when it ends, so the screen never shows a half-drawn
// picture. Drawing uses the target's logical coordinates. For a printing target, or when the
// memory picture cannot be made, drawing goes straight to the target.
class COffscreenDC : public CDC {
public:
    explicit COffscreenDC(CDC* pDC);
    ~COffscreenDC() override;

private:
    // Draws into the target itself, with its handles, which are given back unreleased.
    void BorrowTarget();

    CBitmap m_bmpBuffer;
    CSelection m_oldBitmap; // puts back the memory DC's previous bitmap
    CDC* m_pTargetDC;
    CRect m_rcArea;
    BOOL m_bBuffered;
};
