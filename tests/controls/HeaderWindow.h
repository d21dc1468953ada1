#pragma once

// Test windows for the flat header: a top-level window at a fixed place on the screen holding
// either a report list view whose header is subclassed with CFlatHeaderCtrl (as the main
// dialog's list has it) or a bare header control; what the parent hears, and the header's
// pixels as painted or as the screen shows them.

#include "controls/FlatHeaderCtrl.h"
#include "framework/Gdi.h"
#include "framework/Wnd.h"

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace header_test {

// A notification the parent received.
struct Heard {
    UINT code;
    int iItem;        // NMHEADER::iItem, or NMLISTVIEW::iSubItem for LVN_COLUMNCLICK
    std::string text; // the item's text of an HDN_BEGINDRAG or HDN_ENDDRAG
    int iOrder;       // the item's display position carried by such a drag notification
};

// The parent window: records WM_NOTIFY from its child (forwarded by a list view, or sent by
// a bare header) and answers the drag notifications with the replies set.
class CParent : public CWnd {
public:
    std::vector<Heard> m_heard;
    LRESULT m_beginDragReply = 0;
    LRESULT m_endDragReply = 0;
    // Runs when HDN_BEGINDRAG has been heard, right before the reply goes back.
    std::function<void()> m_onBeginDrag;

    int Count(UINT code) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The flat header, counting the mouse messages it handled.
class CCountingHeader : public CFlatHeaderCtrl {
public:
    int m_nMoves = 0;
    int m_nPresses = 0;
    int m_nReleases = 0;
    CPoint m_ptLastMove;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

struct Column {
    const char* pszText;
    int nWidth;
};

enum class Host { ListView, BareHeader };

class CHeaderWindow {
public:
    // The list has the main dialog's extended styles (header drag-and-drop among them) unless
    // bDragDrop is false; a bare header has HDS_DRAGDROP only when bDragDrop is true.
    CHeaderWindow(Host host, const std::vector<Column>& columns, bool bDragDrop = true);
    ~CHeaderWindow();
    CHeaderWindow(const CHeaderWindow&) = delete;
    CHeaderWindow& operator=(const CHeaderWindow&) = delete;

    CCountingHeader& Header() { return m_header; }
    CParent& Parent() { return m_parent; }
    HWND List() const { return m_hList; }

    CRect ItemRect(int nItem) const;
    // A client point of item nItem at half its height, dx from its middle.
    CPoint InItem(int nItem, int dx = 0) const;
    std::vector<int> Order() const;
    void SetOrder(std::vector<int> order);
    // A client point of the header on the screen.
    CPoint ToScreen(CPoint point) const;

    // Real input: each waits until the header (or, for a release, the window holding the
    // capture) has handled it.
    void MoveTo(CPoint client);
    void Press();
    void Release();
    // A press at `from` and moves past the drag rectangle, so that an item drag runs.
    void StartDrag(CPoint from);

private:
    CParent m_parent;
    CCountingHeader m_header;
    HWND m_hList = nullptr;
};

// A picture of a window-sized area to read pixels from.
class CPicture {
public:
    // The header as PaintHeader paints it.
    explicit CPicture(CFlatHeaderCtrl& header);
    // The window as the screen shows it, after its pending paints.
    explicit CPicture(HWND hWnd);

    int Width() const { return m_size.cx; }
    int Height() const { return m_size.cy; }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // How many pixels of rect have the colour.
    int Count(const RECT& rect, COLORREF color) const;
    bool operator==(const CPicture& other) const;

private:
    void Make(CSize size);

    CSize m_size;
    CDC m_dc;
    CBitmap m_bitmap;
    CSelection m_keepBitmap;
};

// The colours the header paints with.
struct Colours {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    COLORREF marker = RGB(255, 0, 0);
};

inline COLORREF Inverted(COLORREF color) {
    return RGB(255 - GetRValue(color), 255 - GetGValue(color), 255 - GetBValue(color));
}

// The header font's width of a text, as a label measures it.
int TextWidth(HWND hHeader, const char* pszText);

// The top-level drag windows of this thread ("MFCFHDragWnd").
std::vector<HWND> DragWindows();

} // namespace header_test
