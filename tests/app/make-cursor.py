#!/usr/bin/env python3
"""Writes a 32 by 32 monochrome cursor file with its hotspot at (5, 3): the stand-in Help
program's cursor 106, which the link label tests tell from every system cursor by that hotspot.
Usage: make-cursor.py OUT.cur"""
import struct
import sys

SIZE = 32
HOTSPOT = (5, 3)

# A filled square in the cursor's top-left quarter: XOR bits 1 (white) inside, AND mask 0
# (drawn) inside and 1 (transparent) outside.
xor_rows, and_rows = [], []
for y in range(SIZE - 1, -1, -1):  # bottom-up rows
    inside = y < 16
    xor_rows.append((b"\xff\xff" if inside else b"\x00\x00") + b"\x00\x00")
    and_rows.append((b"\x00\x00" if inside else b"\xff\xff") + b"\xff\xff")
header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 1, 0, 0, 0, 0, 2, 0)
palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
directory = struct.pack("<HHH", 0, 2, 1)
entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, HOTSPOT[0], HOTSPOT[1], len(image), 6 + 16)
with open(sys.argv[1], "wb") as out:
    out.write(directory + entry + image)
