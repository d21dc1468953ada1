/*
 * Lets the constructor choose between a memory bitmap and the target's own handles, and the
 * destructor finish accordingly, so the target must outlive this object.
 */
#include "controls/OffscreenDC.h"

COffscreenDC::COffscreenDC(CDC* pDC) : m_pTargetDC(pDC), m_bBuffered(!pDC->IsPrinting()) {
    if (!m_bBuffered) {
        BorrowTarget();
        return;
    }
    pDC->GetClipBox(&m_rcArea);
    if (!CreateCompatibleDC(pDC) ||
        !m_bmpBuffer.CreateCompatibleBitmap(*pDC, m_rcArea.Width(), m_rcArea.Height())) {
        DeleteDC();
        m_bBuffered = FALSE;
        BorrowTarget();
        return;
    }
    m_oldBitmap = Select(m_bmpBuffer);
    // With a clip box starting at (40, 30), drawing at (40, 30) lands on bitmap pixel (0, 0).
    SetWindowOrg(m_rcArea.left, m_rcArea.top);
}

COffscreenDC::~COffscreenDC() {
    if (m_bBuffered) {
        m_pTargetDC->BitBlt(m_rcArea.left, m_rcArea.top, m_rcArea.Width(), m_rcArea.Height(), *this,
                            m_rcArea.left, m_rcArea.top, SRCCOPY);
        // GDI does not delete a bitmap that is still selected into a DC.
        m_oldBitmap.Restore();
        m_bmpBuffer.DeleteObject();
        // The memory DC is deleted by CDC's destructor.
    } else {
        SetHandles(nullptr, nullptr, FALSE);
    }
}

void COffscreenDC::BorrowTarget() {
    SetHandles(m_pTargetDC->GetSafeHdc(), m_pTargetDC->GetAttribHdc(), m_pTargetDC->IsPrinting());
}
