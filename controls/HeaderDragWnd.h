#pragma once

#include "framework/Gdi.h"
#include "framework/Wnd.h"

class CFlatHeaderCtrl;

// The floating copy of a dragged header item: a topmost, disabled tool window that never takes
// input or focus. The header deletes the object when the drag ends, which destroys the window;
// a window destroyed while the object lives deletes its object.
class CHeaderDragWnd : public CWnd {
public:
    // Registers the window class "MFCFHDragWnd" unless the program has it already; throws
    // CResourceException when that fails.
    CHeaderDragWnd();
    ~CHeaderDragWnd() override;

    // Overrides
    // The window's picture: the header's pressed item on a raised tile.
    virtual void OnDraw(CDC* pDC);
    // Creates the hidden window over rect (screen coordinates) for item nItem of pHeader.
    virtual BOOL Create(CRect rect, CFlatHeaderCtrl* pHeader, int nItem);

protected:
    const MessageMap* GetMessageMap() const override;
    void PostNcDestroy() override;

    void OnPaint();
    BOOL OnEraseBkgnd(HDC hDC);

private:
    CFlatHeaderCtrl* m_pHeader = nullptr;
    int m_nItem = -1;
};
