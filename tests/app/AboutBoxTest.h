#pragma once

// What the About box tests and the hand cursor test share: the box opened without a loop of its
// own, and the label's cursor as the real pointer finds it.

#include "app/AboutBox.h"
#include "res/resource.h"
#include "tests/support/UserInput.h"
#include "tests/support/WindowsTest.h"

#include <windows.h>

// The cursor resource 106 of the test's stand-in Help program has its hotspot here.
constexpr POINT kStandInHandHotspot = {5, 3};

// The About box, open and active, pumped by the test's loop.
class COpenAboutBox {
public:
    COpenAboutBox() {
        m_box.Create();
        m_hBox = m_box.GetSafeHwnd();
        ShowWindow(m_hBox, SW_SHOWNORMAL);
        SetForegroundWindow(m_hBox);
        windows_test::PumpPending();
    }
    ~COpenAboutBox() {
        if (IsWindow(m_hBox))
            DestroyWindow(m_hBox);
    }
    COpenAboutBox(const COpenAboutBox&) = delete;
    COpenAboutBox& operator=(const COpenAboutBox&) = delete;

    HWND Box() const { return m_hBox; }
    HWND Link() const { return GetDlgItem(m_hBox, IDC_WEB_ADDRESS); }

private:
    CAboutBox m_box;
    HWND m_hBox = nullptr;
};

inline POINT CentreOf(HWND hWnd) {
    RECT rect;
    GetWindowRect(hWnd, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The cursor the thread shows once the real pointer has come from the box's own area onto the
// link label (the box's class cursor is the arrow).
inline HCURSOR CursorOverTheLink(const COpenAboutBox& about) {
    RECT box;
    GetWindowRect(about.Box(), &box);
    RECT link;
    GetWindowRect(about.Link(), &link);
    user_input::MoveMouse({link.left - 12, box.bottom - 10});
    windows_test::PumpUntil([&] { return GetCursor() == LoadCursorA(nullptr, IDC_ARROW); }, 2000);
    user_input::MoveMouse(CentreOf(about.Link()));
    // The pointer has arrived once the label has had its WM_SETCURSOR; bounded, since the
    // answer may leave the cursor as it was.
    windows_test::PumpUntil([] { return GetCursor() != LoadCursorA(nullptr, IDC_ARROW); }, 800);
    return GetCursor();
}

inline POINT HotspotOf(HCURSOR hCursor) {
    ICONINFO info = {};
    if (!hCursor || !GetIconInfo(hCursor, &info))
        return {-1, -1};
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return {static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
}
