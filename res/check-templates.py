#!/usr/bin/env python3
"""Compile tarvelo.rc and check the compiled dialog templates, menu,
strings and icons against the values the program's code relies on.

The resource compiler adds styles of its own to some statements, so the check
reads the bytes it wrote rather than the script.

Usage: check-templates.py [windres]   (default x86_64-w64-mingw32-windres)
"""

import os
import struct
import subprocess
import sys
import tempfile

WS_POPUP, WS_CHILD, WS_VISIBLE = 0x80000000, 0x40000000, 0x10000000
WS_CAPTION, WS_BORDER, WS_VSCROLL, WS_SYSMENU = 0xC00000, 0x800000, 0x200000, 0x80000
WS_GROUP, WS_TABSTOP = 0x20000, 0x10000
DS_SETFONT, DS_MODALFRAME = 0x40, 0x80
WS_EX_APPWINDOW = 0x40000
ES_MULTILINE, ES_AUTOHSCROLL = 0x4, 0x80
BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_GROUPBOX = 0x0, 0x1, 0x7
SS_LEFT, SS_ICON, SS_ETCHEDHORZ, SS_NOPREFIX = 0x0, 0x3, 0x10, 0x80
LVS_REPORT = 0x1
CV = WS_CHILD | WS_VISIBLE
BUTTON, EDIT, STATIC = 0x80, 0x81, 0x82  # predefined class atoms
NONE = 0xFFFFFFFF  # id -1

# Each control: id, class, text, (x, y, cx, cy), style, extended style.
MAIN = dict(
    style=DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    exstyle=WS_EX_APPWINDOW, rect=(0, 0, 320, 202), caption="Tarvelo",
    font=(8, "MS Sans Serif"),
    controls=[
        (1000, "SysListView32", "", (80, 39, 231, 92), CV | LVS_REPORT | WS_BORDER | WS_TABSTOP, 0),
        (1001, EDIT, "", (7, 140, 304, 42), CV | ES_MULTILINE | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0),
        (NONE, BUTTON, "", (79, 5, 232, 28), CV | BS_GROUPBOX, 0),
        (NONE, STATIC, "Find Keywords", (86, 17, 50, 9), CV | SS_LEFT | WS_GROUP, 0),
        (1002, EDIT, "", (141, 15, 103, 13), CV | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0),
        (1003, BUTTON, "Search", (248, 14, 57, 14), CV | BS_PUSHBUTTON | WS_TABSTOP, 0),
        (1004, BUTTON, "Clear All", (7, 45, 67, 14), CV | BS_PUSHBUTTON | WS_TABSTOP, 0),
        (1005, BUTTON, "Copy Text", (7, 26, 67, 14), CV | BS_PUSHBUTTON | WS_TABSTOP, 0),
        (1006, BUTTON, "Meta Tags", (7, 63, 67, 14), CV | BS_PUSHBUTTON | WS_TABSTOP, 0),
        (1007, BUTTON, "Save Text", (7, 8, 67, 14), CV | BS_PUSHBUTTON | WS_TABSTOP, 0),
        (1008, BUTTON, "Words List", (7, 81, 67, 14), CV | BS_PUSHBUTTON | WS_TABSTOP, 0),
        (1009, BUTTON, "Exit", (7, 119, 67, 14), CV | BS_PUSHBUTTON | WS_TABSTOP, 0),
        (1010, BUTTON, "Comma List", (7, 100, 67, 14), CV | BS_PUSHBUTTON | WS_TABSTOP, 0),
        (NONE, STATIC, "", (1, 0, 318, 1), CV | SS_ETCHEDHORZ, 0),
    ])

ABOUT = dict(
    style=WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    exstyle=0, rect=(0, 0, 241, 55), caption="About Tarvelo", font=(8, "MS Sans Serif"),
    controls=[
        (NONE, STATIC, 128, (7, 7, 20, 20), CV | SS_ICON, 0),
        (NONE, STATIC, "Tarvelo Version 1.31", (40, 10, 119, 8), CV | SS_LEFT | SS_NOPREFIX | WS_GROUP, 0),
        (NONE, STATIC, "Copyright (C) 2026 Tarvelo developers", (39, 22, 134, 8), CV | SS_LEFT | WS_GROUP, 0),
        (1, BUTTON, "OK", (184, 7, 50, 14), CV | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0),
        (1010, STATIC, "http://127.0.0.1:8631/", (39, 34, 106, 9), CV | SS_LEFT | WS_GROUP, 0),
    ])

# Menu: (popup text, [(id, text) or None for a separator]).
MENU = [
    ("File", [(32771, "&Save"), (32772, "E&xit")]),
    ("Tools", [(32774, "&Search"), (32775, "Clear"), (32776, "&Copy"), None,
               (32779, "Create HTML Meta Tags"), (32777, "Create Column Keyword List"),
               (32778, "Create Comma Separated List")]),
    ("About", [(32780, "Help"), (16, "&About...")]),
]

STRINGS = {
    101: "&About Tarvelo...", 102: "Copy", 103: "Save Text Panel to File",
    104: "Clear Search Results", 105: "Create HTML Keywords MetaTag",
    106: "Copy Keywords as Column", 107: "Copy Keywords as Comma Separated Text",
    108: "Exit", 109: "Search Keywords",
}
# Icon groups: the sizes of their images, all 32 bits a pixel.
ICONS = {128: [16, 32], 129: [16], 131: [16], 132: [16], 133: [16], 134: [16],
         135: [16], 136: [16], 137: [16]}
RT_ICON, RT_MENU, RT_DIALOG, RT_STRING, RT_GROUP_ICON = 3, 4, 5, 6, 14
LANG_EN_US = 0x409


class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def sz(self):
        end = self.pos
        while self.data[end:end + 2] != b"\0\0":
            end += 2
        text = self.data[self.pos:end].decode("utf-16-le")
        self.pos = end + 2
        return text

    def sz_or_ord(self):
        if struct.unpack_from("<H", self.data, self.pos)[0] == 0xFFFF:
            self.pos += 2
            return self.take("H")
        return self.sz()

    def align(self):
        self.pos = (self.pos + 3) & ~3


def resources(data):
    """Yield (type, name, language, bytes) of each entry of a .res file."""
    r = Reader(data)
    while r.pos < len(data):
        start = r.pos
        size, header = r.take("II")
        rtype, name = r.sz_or_ord(), r.sz_or_ord()
        r.align()
        r.take("I")  # data version
        r.take("H")  # memory flags
        lang = r.take("H")
        r.pos = start + header
        yield rtype, name, lang, data[r.pos:r.pos + size]
        r.pos += size
        r.align()


def dialog(data):
    r = Reader(data)
    ver, sig, _help, exstyle, style, count = r.take("HHIIIH")
    assert (ver, sig) == (1, 0xFFFF), "not an extended template"
    rect = r.take("hhhh")
    menu, cls, caption = r.sz_or_ord(), r.sz_or_ord(), r.sz()
    size, _weight, _italic, _charset = r.take("HHBB")
    face = r.sz()
    controls = []
    for _ in range(count):
        r.align()
        _help, cexstyle, cstyle = r.take("III")
        crect = r.take("hhhh")
        cid = r.take("I")
        ccls, text = r.sz_or_ord(), r.sz_or_ord()
        extra = r.take("H")  # creation data
        r.pos += extra
        controls.append((cid, ccls, text, crect, cstyle, cexstyle))
    return dict(style=style, exstyle=exstyle, rect=rect, caption=caption,
                font=(size, face), controls=controls, menu=menu, cls=cls)


def menu(data):
    r = Reader(data, 4)  # version and header size
    def items():
        out = []
        while True:
            flags = r.take("H")
            if flags & 0x10:  # MF_POPUP
                text = r.sz()
                out.append((text, items()))
            else:
                cid, text = r.take("H"), r.sz()
                out.append(None if (cid, text) == (0, "") else (cid, text))
            if flags & 0x80:  # MF_END
                return out
    return items()


def strings(blocks):
    table = {}
    for block, data in blocks.items():
        r = Reader(data)
        for i in range(16):
            n = r.take("H")
            if n:
                table[(block - 1) * 16 + i] = data[r.pos:r.pos + 2 * n].decode("utf-16-le")
                r.pos += 2 * n
    return table


def main():
    windres = sys.argv[1] if len(sys.argv) > 1 else "x86_64-w64-mingw32-windres"
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "tarvelo.res")
        subprocess.run([windres, "-I" + os.path.dirname(here), "-I" + here,
                        os.path.join(here, "tarvelo.rc"), "-O", "res", "-o", out], check=True)
        data = open(out, "rb").read()

    found = {}
    for rtype, name, lang, body in resources(data):
        if rtype != 0:
            found.setdefault(rtype, {})[name] = (lang, body)
    errors = []

    def expect(what, got, want):
        if got != want:
            errors.append("%s: got %r, want %r" % (what, got, want))

    for number, want in ((102, MAIN), (100, ABOUT)):
        lang, body = found[RT_DIALOG][number]
        got = dialog(body)
        expect("dialog %d language" % number, lang, LANG_EN_US)
        expect("dialog %d menu and class" % number, (got["menu"], got["cls"]), ("", ""))
        for key in ("style", "exstyle", "rect", "caption", "font"):
            expect("dialog %d %s" % (number, key), got[key], want[key])
        expect("dialog %d control count" % number, len(got["controls"]), len(want["controls"]))
        for i, (g, w) in enumerate(zip(got["controls"], want["controls"])):
            if isinstance(g[1], str):  # class names are case-insensitive
                g = g[:1] + (g[1].upper(),) + g[2:]
                w = w[:1] + (str(w[1]).upper(),) + w[2:]
            expect("dialog %d control %d" % (number, i), g, w)
    expect("menu 130", menu(found[RT_MENU][130][1]), MENU)
    expect("strings", strings({k: v[1] for k, v in found[RT_STRING].items()}), STRINGS)
    groups = {}
    for name, (_, body) in found[RT_GROUP_ICON].items():
        r = Reader(body, 4)
        entries = [r.take("BBBBHHIH") for _ in range(r.take("H"))]
        expect("icon %d depth" % name, {e[5] for e in entries}, {32})
        groups[name] = sorted(e[0] for e in entries)
    expect("icons", groups, ICONS)

    for e in errors:
        print(e)
    print("templates, menu, strings and icons: %s" % ("FAILED" if errors else "ok"))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
