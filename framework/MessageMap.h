#pragma once

// Typed dispatch tables. A class lists its handlers in one table, defined in its .cpp and
// returned by GetMessageMap(), chained to its base class's table:
//
//     const MessageMap* CMainDialog::GetMessageMap() const {
//         static const MessageEntry entries[] = {
//             OnMessage<WM_PAINT, &CMainDialog::OnPaint>(),
//             OnClicked<IDC_SEARCH, &CMainDialog::OnSearch>(),
//         };
//         static const MessageMap map(entries, CDialog::GetMessageMap());
//         return &map;
//     }
//
// Each supported message has a MessageTraits specialisation that cracks WPARAM and LPARAM once
// and names the handler's signature; a handler of another signature does not compile.

#include "framework/Gdi.h"

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <type_traits>

class CWnd;

struct MessageEntry {
    enum class Kind : unsigned char {
        Message,       // a window message to the window itself
        Command,       // WM_COMMAND for an id, any notification code (menus, accelerators)
        Control,       // WM_COMMAND for an id and a notification code (BN_CLICKED, ...)
        Notify,        // WM_NOTIFY from a child, by id and code
        ReflectNotify, // WM_NOTIFY sent by this window to its parent, handed back to it
        ReflectMessage // WM_CTLCOLOR*, WM_DRAWITEM or WM_COMMAND sent to the parent about this
                       // window
    };
    Kind kind;
    UINT message; // Message, ReflectMessage
    UINT id;      // Command, Control, Notify
    UINT code;    // Control, Notify, ReflectNotify
    LRESULT (*call)(CWnd& wnd, WPARAM wParam, LPARAM lParam);
};

class MessageMap {
public:
    template <std::size_t N>
    MessageMap(const MessageEntry (&entries)[N], const MessageMap* pBase)
        : m_pEntries(entries), m_nEntries(N), m_pBase(pBase) {}
    explicit MessageMap(const MessageMap* pBase) : m_pBase(pBase) {}

    // The first matching row of this table or, failing that, of the base tables.
    template <class Match> const MessageEntry* Find(Match matches) const {
        for (const MessageMap* pMap = this; pMap; pMap = pMap->m_pBase) {
            for (std::size_t i = 0; i < pMap->m_nEntries; ++i) {
                if (matches(pMap->m_pEntries[i]))
                    return &pMap->m_pEntries[i];
            }
        }
        return nullptr;
    }

private:
    const MessageEntry* m_pEntries = nullptr;
    std::size_t m_nEntries = 0;
    const MessageMap* m_pBase;
};

namespace dispatch {

template <class> struct MemberOf;
template <class T, class F> struct MemberOf<F T::*> { using Class = T; };
template <auto Handler> using ClassOf = typename MemberOf<decltype(Handler)>::Class;

template <UINT> constexpr bool kAlwaysFalse = false;

// The point of a mouse message, with signed coordinates as GET_X_LPARAM and GET_Y_LPARAM read
// them (<windowsx.h> is left out: its SubclassWindow macro would hide CWnd's).
inline CPoint PointOf(LPARAM lParam) {
    return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

} // namespace dispatch

// Messages: one specialisation each, for the messages the program's windows handle.
template <UINT Msg> struct MessageTraits {
    static_assert(dispatch::kAlwaysFalse<Msg>, "no MessageTraits for this message: add one");
};

// Defines one message's traits: the handler's signature and the expression that calls the
// handler H of the object w with the cracked arguments and gives the LRESULT.
#define TARVELO_MESSAGE_TRAITS(msg, signature, result)                                             \
    template <> struct MessageTraits<msg> {                                                        \
        template <class T> using Handler = signature;                                              \
        template <class T, Handler<T> H>                                                           \
        static LRESULT Call(T& w, [[maybe_unused]] WPARAM wParam,                                  \
                            [[maybe_unused]] LPARAM lParam) {                                      \
            return result;                                                                         \
        }                                                                                          \
    }

TARVELO_MESSAGE_TRAITS(WM_INITDIALOG, BOOL (T::*)(), (w.*H)());
TARVELO_MESSAGE_TRAITS(WM_PAINT, void (T::*)(), ((w.*H)(), LRESULT{0}));
TARVELO_MESSAGE_TRAITS(WM_SYSCOMMAND, void (T::*)(UINT nID, LPARAM lParam),
                       ((w.*H)(static_cast<UINT>(wParam), lParam), LRESULT{0}));
TARVELO_MESSAGE_TRAITS(WM_QUERYDRAGICON, HCURSOR (T::*)(), reinterpret_cast<LRESULT>((w.*H)()));
TARVELO_MESSAGE_TRAITS(WM_SETCURSOR, BOOL (T::*)(HWND hWnd, UINT nHitTest, UINT message),
                       (w.*H)(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam)));
TARVELO_MESSAGE_TRAITS(WM_HELP, BOOL (T::*)(HELPINFO* pHelpInfo),
                       (w.*H)(reinterpret_cast<HELPINFO*>(lParam)));
TARVELO_MESSAGE_TRAITS(WM_GETDLGCODE, UINT (T::*)(), (w.*H)());
TARVELO_MESSAGE_TRAITS(WM_ERASEBKGND, BOOL (T::*)(HDC hDC), (w.*H)(reinterpret_cast<HDC>(wParam)));
TARVELO_MESSAGE_TRAITS(WM_SYSCOLORCHANGE, void (T::*)(), ((w.*H)(), LRESULT{0}));
TARVELO_MESSAGE_TRAITS(WM_NCHITTEST, LRESULT (T::*)(CPoint point),
                       (w.*H)(dispatch::PointOf(lParam)));
TARVELO_MESSAGE_TRAITS(WM_LBUTTONDOWN, void (T::*)(UINT nFlags, CPoint point),
                       ((w.*H)(static_cast<UINT>(wParam), dispatch::PointOf(lParam)), LRESULT{0}));
TARVELO_MESSAGE_TRAITS(WM_LBUTTONUP, void (T::*)(UINT nFlags, CPoint point),
                       ((w.*H)(static_cast<UINT>(wParam), dispatch::PointOf(lParam)), LRESULT{0}));
TARVELO_MESSAGE_TRAITS(WM_MOUSEMOVE, void (T::*)(UINT nFlags, CPoint point),
                       ((w.*H)(static_cast<UINT>(wParam), dispatch::PointOf(lParam)), LRESULT{0}));
// The pointer left the window that asked TrackMouseEvent to report it.
TARVELO_MESSAGE_TRAITS(WM_MOUSELEAVE, void (T::*)(), ((w.*H)(), LRESULT{0}));
// The window that takes the capture, or null when it was released.
TARVELO_MESSAGE_TRAITS(WM_CAPTURECHANGED, void (T::*)(HWND hWndGaining),
                       ((w.*H)(reinterpret_cast<HWND>(lParam)), LRESULT{0}));
// bPosition TRUE: dwInput is a screen point, x in the low word, y in the high word; FALSE: it
// is the divider itself. The answer is the divider that shows the drop marker.
TARVELO_MESSAGE_TRAITS(HDM_SETHOTDIVIDER, int (T::*)(BOOL bPosition, DWORD dwInput),
                       (w.*H)(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam)));
TARVELO_MESSAGE_TRAITS(WM_KILLFOCUS, void (T::*)(HWND hWndNewFocus),
                       ((w.*H)(reinterpret_cast<HWND>(wParam)), LRESULT{0}));
// Parent-side cracking; reflected to the static it is about. A null brush leaves the message to
// the parent.
TARVELO_MESSAGE_TRAITS(WM_CTLCOLORSTATIC, HBRUSH (T::*)(HDC hDC, HWND hWndStatic),
                       reinterpret_cast<LRESULT>((w.*H)(reinterpret_cast<HDC>(wParam),
                                                        reinterpret_cast<HWND>(lParam))));
TARVELO_MESSAGE_TRAITS(WM_DRAWITEM, BOOL (T::*)(UINT nIDCtl, DRAWITEMSTRUCT* pDrawItem),
                       (w.*H)(static_cast<UINT>(wParam),
                              reinterpret_cast<DRAWITEMSTRUCT*>(lParam)));

// The result list and its cell editor.
TARVELO_MESSAGE_TRAITS(WM_CREATE, int (T::*)(CREATESTRUCTA* pCreate),
                       (w.*H)(reinterpret_cast<CREATESTRUCTA*>(lParam)));
TARVELO_MESSAGE_TRAITS(WM_VSCROLL, void (T::*)(UINT nSBCode, UINT nPos, HWND hScrollBar),
                       ((w.*H)(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)),
                        LRESULT{0}));
TARVELO_MESSAGE_TRAITS(WM_HSCROLL, void (T::*)(UINT nSBCode, UINT nPos, HWND hScrollBar),
                       ((w.*H)(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)),
                        LRESULT{0}));
TARVELO_MESSAGE_TRAITS(WM_CHAR, void (T::*)(UINT nChar, UINT nRepCnt, UINT nFlags),
                       ((w.*H)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)),
                        LRESULT{0}));

#undef TARVELO_MESSAGE_TRAITS

// Notifications: the structure each code's handler receives. NMHDR unless named here.
template <UINT Code> struct NotifyTraits { using Struct = NMHDR; };
template <> struct NotifyTraits<LVN_COLUMNCLICK> { using Struct = NMLISTVIEW; };
template <> struct NotifyTraits<HDN_BEGINDRAG> { using Struct = NMHEADERA; };
template <> struct NotifyTraits<HDN_ENDDRAG> { using Struct = NMHEADERA; };
template <> struct NotifyTraits<LVN_BEGINLABELEDITA> { using Struct = NMLVDISPINFOA; };
template <> struct NotifyTraits<LVN_ENDLABELEDITA> { using Struct = NMLVDISPINFOA; };

namespace dispatch {

template <UINT Msg, class T, auto H> LRESULT CallMessage(CWnd& wnd, WPARAM wParam, LPARAM lParam) {
    return MessageTraits<Msg>::template Call<T, H>(static_cast<T&>(wnd), wParam, lParam);
}

template <class T, auto H> LRESULT CallCommand(CWnd& wnd, WPARAM, LPARAM) {
    (static_cast<T&>(wnd).*H)();
    return 0;
}

template <UINT Code, class T, auto H> LRESULT CallNotify(CWnd& wnd, WPARAM, LPARAM lParam) {
    using Struct = typename NotifyTraits<Code>::Struct;
    return (static_cast<T&>(wnd).*H)(*reinterpret_cast<Struct*>(lParam));
}

} // namespace dispatch

// Table rows.
template <UINT Msg, auto H> MessageEntry OnMessage() {
    using T = dispatch::ClassOf<H>;
    static_assert(std::is_same_v<decltype(H), typename MessageTraits<Msg>::template Handler<T>>,
                  "the handler's signature does not match MessageTraits<message>::Handler");
    return {MessageEntry::Kind::Message, Msg, 0, 0, &dispatch::CallMessage<Msg, T, H>};
}

// A reflected message keeps its parent-side cracking: the handler sees the same arguments.
template <UINT Msg, auto H> MessageEntry OnMessageReflect() {
    using T = dispatch::ClassOf<H>;
    static_assert(std::is_same_v<decltype(H), typename MessageTraits<Msg>::template Handler<T>>,
                  "the handler's signature does not match MessageTraits<message>::Handler");
    return {MessageEntry::Kind::ReflectMessage, Msg, 0, 0, &dispatch::CallMessage<Msg, T, H>};
}

template <UINT Id, auto H> MessageEntry OnCommandId() {
    using T = dispatch::ClassOf<H>;
    static_assert(std::is_same_v<decltype(H), void (T::*)()>, "a command handler is void OnX()");
    return {MessageEntry::Kind::Command, 0, Id, 0, &dispatch::CallCommand<T, H>};
}

template <UINT Id, UINT Code, auto H> MessageEntry OnControl() {
    using T = dispatch::ClassOf<H>;
    static_assert(std::is_same_v<decltype(H), void (T::*)()>, "a control handler is void OnX()");
    return {MessageEntry::Kind::Control, 0, Id, Code, &dispatch::CallCommand<T, H>};
}

template <UINT Id, auto H> MessageEntry OnClicked() {
    return OnControl<Id, BN_CLICKED, H>();
}

template <UINT Id, UINT Code, auto H> MessageEntry OnNotifyFrom() {
    using T = dispatch::ClassOf<H>;
    static_assert(std::is_same_v<decltype(H), LRESULT (T::*)(typename NotifyTraits<Code>::Struct&)>,
                  "a notification handler is LRESULT OnX(NotifyTraits<code>::Struct&)");
    return {MessageEntry::Kind::Notify, 0, Id, Code, &dispatch::CallNotify<Code, T, H>};
}

template <UINT Code, auto H> MessageEntry OnNotifyReflect() {
    using T = dispatch::ClassOf<H>;
    static_assert(std::is_same_v<decltype(H), LRESULT (T::*)(typename NotifyTraits<Code>::Struct&)>,
                  "a notification handler is LRESULT OnX(NotifyTraits<code>::Struct&)");
    return {MessageEntry::Kind::ReflectNotify, 0, 0, Code, &dispatch::CallNotify<Code, T, H>};
}
