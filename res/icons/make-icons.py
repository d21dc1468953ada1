#!/usr/bin/env python3
"""Draw Tarvelo's icons and write them as .ico files beside this script.

Each picture is a pixel map: one string per row, one character per pixel,
looked up in PALETTE ('.' is transparent). The files hold 32-bit BGRA images
with fully opaque or fully transparent pixels and a matching AND mask, so they
draw the same whether or not the drawing path honours the alpha channel.
Running the script again gives byte-identical files.
"""

import os
import struct

PALETTE = {
    "k": (0x00, 0x00, 0x00),  # outline
    "K": (0x40, 0x40, 0x40),  # dark grey
    "g": (0x80, 0x80, 0x80),  # grey
    "s": (0xC0, 0xC0, 0xC0),  # silver
    "w": (0xFF, 0xFF, 0xFF),  # white
    "b": (0x1F, 0x3F, 0x9F),  # blue
    "B": (0x10, 0x20, 0x60),  # dark blue
    "c": (0xA8, 0xD8, 0xFF),  # light blue (glass)
    "C": (0x60, 0xA0, 0xE0),  # mid blue
    "r": (0xD0, 0x10, 0x10),  # red
    "R": (0x80, 0x00, 0x00),  # dark red
    "p": (0xFF, 0xB0, 0xB8),  # pink (eraser)
    "P": (0x60, 0x10, 0x80),  # purple
    "n": (0xA0, 0x60, 0x20),  # brown (door)
    "N": (0x60, 0x30, 0x00),  # dark brown
    "y": (0xF0, 0xC0, 0x20),  # brass
    "G": (0x10, 0x90, 0x20),  # green
    "D": (0x00, 0x50, 0x10),  # dark green
}

# Save Text: a floppy disk.
SAVE_TEXT = [
    "................",
    ".kkkkkkkkkkkkk..",
    ".kbbssssssskbbk.",
    ".kbbssKKsssbbbbk",
    ".kbbssKKsssbbbbk",
    ".kbbssKKsssbbbbk",
    ".kbbsssssssbbbbk",
    ".kbbbbbbbbbbbbbk",
    ".kbwwwwwwwwwwwbk",
    ".kbwgggggggggwbk",
    ".kbwwwwwwwwwwwbk",
    ".kbwgggggggggwbk",
    ".kbwwwwwwwwwwwbk",
    ".kbwwwwwwwwwwwbk",
    ".kkkkkkkkkkkkkkk",
    "................",
]

# Copy Text: two sheets, the copy in front of the original.
COPY_TEXT = [
    "kkkkkkkk........",
    "kwwwwwwkk.......",
    "kwgggwwkwk......",
    "kwwwwwwkkkk.....",
    "kwggggkkkkkkk...",
    "kwwwwwkwwwwwkk..",
    "kwggggkwgggwkwk.",
    "kwwwwwkwwwwwkkkk",
    "kwggggkwggggggwk",
    "kwwwwwkwwwwwwwwk",
    "kkkkkkkwggggggwk",
    "......kwwwwwwwwk",
    "......kwggggggwk",
    "......kwwwwwwwwk",
    "......kwwwwwwwwk",
    "......kkkkkkkkkk",
]

# Clear All: a red cross.
CLEAR_ALL = [
    "................",
    "................",
    "..RR........RR..",
    "..RrR......RrR..",
    "...RrR....RrR...",
    "....RrR..RrR....",
    ".....RrRRrR.....",
    "......RrrR......",
    "......RrrR......",
    ".....RrRRrR.....",
    "....RrR..RrR....",
    "...RrR....RrR...",
    "..RrR......RrR..",
    "..RR........RR..",
    "................",
    "................",
]

# Meta Tags: the angle brackets and slash of a markup tag.
META_TAGS = [
    "................",
    "................",
    "................",
    ".........PP.....",
    "...PP....PP.PP..",
    "..PP....PP...PP.",
    ".PP.....PP....PP",
    "PP.....PP......P",
    ".PP....PP.....PP",
    "..PP...PP....PP.",
    "...PP.PP....PP..",
    "......PP........",
    "................",
    "................",
    "................",
    "................",
]

# Words List: keywords one under another, each with a bullet.
WORDS_LIST = [
    "................",
    "................",
    ".bb..kkkkkkkkk..",
    ".bb..kkkkkkkkk..",
    "................",
    ".bb..kkkkkk.....",
    ".bb..kkkkkk.....",
    "................",
    ".bb..kkkkkkkkkk.",
    ".bb..kkkkkkkkkk.",
    "................",
    ".bb..kkkkkkk....",
    ".bb..kkkkkkk....",
    "................",
    "................",
    "................",
]

# Comma List: a comma between two dots.
COMMA_LIST = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "..bb...kkk...bb.",
    ".bbbb..kkk..bbbb",
    ".bbbb..kkk..bbbb",
    "..bb....kk...bb.",
    "........k.......",
    ".......k........",
    "................",
    "................",
    "................",
    "................",
    "................",
]

# Exit: an open door with an arrow leading out.
EXIT = [
    "................",
    ".NNNNNNNN.......",
    ".NnnnnnnN.......",
    ".NnnnnnnN.......",
    ".NnnnnnnN...D...",
    ".NnnnnnnN...DD..",
    ".NnnnnyyN...DGD.",
    ".NnnnnyyNDDDDGGD",
    ".NnnnnnnNGGGGGGD",
    ".NnnnnnnNDDDDGD.",
    ".NnnnnnnN...DD..",
    ".NnnnnnnN...D...",
    ".NnnnnnnN.......",
    ".NnnnnnnN.......",
    ".NNNNNNNN.......",
    "................",
]

# Search: a magnifier.
SEARCH = [
    "................",
    "...kkkkkk.......",
    "..kkwwcckk......",
    ".kkwwcccckk.....",
    ".kcwcccccck.....",
    ".kcccccccck.....",
    ".kcccccccck.....",
    ".kcccccccck.....",
    ".kkcccccckk.....",
    "..kkcccckkN.....",
    "...kkkkkkNnN....",
    ".........NnnN...",
    "..........NnnN..",
    "...........NnnN.",
    "............NnN.",
    ".............N..",
]

# Application icon, small: a keyword list under a magnifier.
APP_16 = [
    "kkkkkkkkkkk.....",
    "kwwwwwwwwwk.....",
    "kwgggggggwk.....",
    "kwwwwwwwwwk.....",
    "kwggggkkkkk.....",
    "kwwwwkccccck....",
    "kwgggkcwccck....",
    "kwwwwkccccck....",
    "kwgggkcccccK....",
    "kwwwwwkccckNN...",
    "kkkkkkkkkkNNNN..",
    "..........NNNNN.",
    "...........NNNNN",
    "............NNNN",
    ".............NN.",
    "................",
]


def app_32():
    """The large application icon, drawn from shapes: a page of keywords with
    a folded corner, and a magnifier lying over its lower right part."""
    px = [["."] * 32 for _ in range(32)]

    def page(x, y):  # the sheet, its top right corner cut off along a diagonal
        return 3 <= x <= 24 and 1 <= y <= 29 and x - 17 <= y - 1

    def flap(x, y):  # the corner folded down onto the sheet
        return x >= 17 and y <= 8 and page(x, y)

    for y in range(32):
        for x in range(32):
            if page(x, y):
                edge = not all(page(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                if edge or (flap(x, y) and (x == 17 or y == 8)):
                    px[y][x] = "k"
                else:
                    px[y][x] = "s" if flap(x, y) else "w"

    # Lines of keywords, the first one (the seed) in blue.
    for i, length in enumerate((9, 8, 16, 13, 15, 9, 14, 12)):
        y = 5 + 3 * i
        for x in range(6, 6 + length):
            if px[y][x] == "w":
                px[y][x] = "b" if i == 0 else "g"

    # The magnifier: a glass of radius 5.2 with a two-pixel rim.
    cx, cy = 18.5, 17.5
    for y in range(32):
        for x in range(32):
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            if d <= 5.2:
                px[y][x] = "c"
            elif d <= 7.2:
                px[y][x] = "k" if d > 6.4 or d <= 5.9 else "K"
    for x, y in ((15, 14), (16, 14), (14, 15), (14, 16), (15, 15)):
        px[y][x] = "w"  # a glint on the glass
    # The handle, from the rim towards the bottom right corner.
    for y in range(32):
        for x in range(32):
            u, v = x + 0.5 - cx, y + 0.5 - cy
            along, across = (u + v) / 2**0.5, (u - v) / 2**0.5
            if 7.3 <= along <= 18.5 and abs(across) <= 2.2:
                px[y][x] = "N" if abs(across) > 1.2 or along > 17.5 else "n"
    return ["".join(row) for row in px]


def image(rows):
    """One BITMAPINFOHEADER, XOR image (BGRA, bottom-up) and AND mask."""
    h = len(rows)
    w = len(rows[0])
    assert all(len(r) == w for r in rows), "ragged pixel map"
    xor = bytearray()
    mask = bytearray()
    stride = (w + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, ch in enumerate(row):
            if ch == ".":
                xor += b"\0\0\0\0"  # black and transparent: the mask shows through
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                r, g, b = PALETTE[ch]
                xor += bytes((b, g, r, 0xFF))
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return w, h, header + xor + mask


def write_ico(path, pictures):
    images = [image(p) for p in pictures]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


ICONS = {
    "tarvelo.ico": [APP_16, app_32()],
    "save-text.ico": [SAVE_TEXT],
    "copy-text.ico": [COPY_TEXT],
    "clear-all.ico": [CLEAR_ALL],
    "meta-tags.ico": [META_TAGS],
    "words-list.ico": [WORDS_LIST],
    "comma-list.ico": [COMMA_LIST],
    "exit.ico": [EXIT],
    "search.ico": [SEARCH],
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, pictures in ICONS.items():
        write_ico(os.path.join(here, name), pictures)
