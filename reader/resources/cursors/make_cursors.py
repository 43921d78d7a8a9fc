#!/usr/bin/env python3
"""Draws the reader's own pointer cursors (ids 101 to 137) as 32 x 32
monochrome .cur files beside this script, and writes ../cursors.qrc that
names them. Run it again after changing a drawing; the .cur files are kept
in the tree so that the build needs no Python.

Each drawing is a list of text rows: '#' black, 'o' white, '.' see-through;
'@' marks the hot spot (black)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

ARROW = [
    "@",
    "##",
    "#o#",
    "#oo#",
    "#ooo#",
    "#oooo#",
    "#ooooo#",
    "#oooooo#",
    "#ooooooo#",
    "#oooooooo#",
    "#ooooo#####",
    "#oo#oo#",
    "#o#.#oo#",
    "##..#oo#",
    "#....#oo#",
    ".....#oo#",
    "......##",
]

HAND = [
    ".....##",
    "....#oo#",
    "....#oo#",
    "....#oo#",
    "....#oo#",
    "....#oo###",
    "....#oo#oo###",
    "....#oo#oo#oo##",
    ".##.#oo#oo#oo#o#",
    "#oo##oooooooo#o#",
    "#ooo#ooooooooooo#",
    ".#oooooooooooooo#",
    "..#ooooooooooooo#",
    "..#oooooooooooo#",
    "...#ooooooooooo#",
    "...#oooooooooo#",
    "....#ooooooooo#",
    "....#ooooooooo#",
    "....###########",
]

CROSS = [
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    "#######@#######",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
]

PEN = [
    "@",
    "##",
    "#o#",
    ".#o#",
    "..#o#",
    "...#o#",
    "....#o#",
    ".....#o#",
    "......#o#",
    ".......#o##",
    "........#oo#",
    ".........#oo#",
    "..........###",
]

# Small marks drawn beside the arrow or the cross to tell cursors apart.
MARKS = {
    "plus": ["..#..", "..#..", "#####", "..#..", "..#.."],
    "box": ["#####", "#...#", "#...#", "#...#", "#####"],
    "round": [".###.", "#...#", "#...#", "#...#", ".###."],
    "line": ["#....", ".#...", "..#..", "...#.", "....#"],
    "poly": ["..#..", ".#.#.", "#...#", ".#..#", "..###"],
    "fill": ["#####", "#####", "#####", "#####", "#####"],
    "rbox": [".###.", "#...#", "#...#", "#...#", ".###."],
    "dots": ["#.#.#", ".....", "#.#.#", ".....", "#.#.#"],
    "minus": [".....", ".....", "#####", ".....", "....."],
    "wave": ["#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
}


def with_mark(base, mark, at):
    rows = [list(r.ljust(32, ".")) for r in base]
    while len(rows) < at[1] + 5:
        rows.append(list("." * 32))
    for dy, r in enumerate(MARKS[mark]):
        for dx, c in enumerate(r):
            if c == "#":
                rows[at[1] + dy][at[0] + dx] = "#"
    return ["".join(r) for r in rows]


def badge(n):
    """A number of dots under the arrow: tells the generic cursors apart."""
    rows = [r for r in ARROW]
    line = "".join("#." for _ in range(n % 8 + 1))
    return rows + ["", "..........." + line, "..........." + "#." * (n // 8)]


def cur_bytes(rows):
    hot = (0, 0)
    pix = [[None] * 32 for _ in range(32)]
    for y, r in enumerate(rows[:32]):
        for x, c in enumerate(r[:32]):
            if c == "@":
                hot = (x, y)
                pix[y][x] = 0
            elif c == "#":
                pix[y][x] = 0
            elif c == "o":
                pix[y][x] = 1
    xor = bytearray()
    mask = bytearray()
    for y in range(31, -1, -1):  # bottom-up
        xr = mr = 0
        for x in range(32):
            p = pix[y][x]
            xr = (xr << 1) | (1 if p == 1 else 0)
            mr = (mr << 1) | (1 if p is None else 0)
        xor += struct.pack(">I", xr)
        mask += struct.pack(">I", mr)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 2, 0, hot[0], hot[1], len(image), 22)
    return directory + entry + image


DRAWINGS = {
    101: with_mark(ARROW, "plus", (12, 18)),  # copying drag
    103: badge(3),
    104: HAND,
    105: badge(5),
    106: badge(6),
    107: with_mark(ARROW, "box", (12, 18)),  # moving drag
    108: badge(8),
    109: badge(9),
    110: badge(10),
    111: badge(11),
    113: PEN,
    114: with_mark(CROSS, "wave", (10, 10)),
    115: CROSS,
    116: with_mark(CROSS, "box", (10, 10)),
    117: with_mark(CROSS, "rbox", (10, 10)),
    118: with_mark(CROSS, "round", (10, 10)),
    119: with_mark(CROSS, "line", (10, 10)),
    120: with_mark(CROSS, "poly", (10, 10)),
    121: with_mark(CROSS, "fill", (10, 10)),
    122: with_mark(CROSS, "dots", (10, 10)),
    123: with_mark(CROSS, "plus", (10, 10)),
    124: with_mark(CROSS, "minus", (10, 10)),
    125: with_mark(ARROW, "round", (12, 18)),
    126: with_mark(ARROW, "line", (12, 18)),
    127: with_mark(ARROW, "poly", (12, 18)),
    128: with_mark(ARROW, "fill", (12, 18)),
    129: with_mark(ARROW, "dots", (12, 18)),
    130: with_mark(ARROW, "minus", (12, 18)),
    131: with_mark(ARROW, "wave", (12, 18)),
    132: with_mark(ARROW, "rbox", (12, 18)),
    133: badge(13),
    136: HAND,  # over a hotword
    137: PEN,   # the I-beam's stand-in with a pen
}


def main():
    lines = [
        "// The reader's own pointer cursors, 101 to 137 (drawn by cursors/make_cursors.py).",
        "",
    ]
    for cid, rows in sorted(DRAWINGS.items()):
        name = "cursor%d.cur" % cid
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(cur_bytes(rows))
        lines.append('%d CURSOR "cursors/%s"' % (cid, name))
    with open(os.path.join(HERE, "..", "cursors.qrc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
