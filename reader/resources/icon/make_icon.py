#!/usr/bin/env python3
"""Draws the reader's own icon (resource 43): an open book with a quill,
32 x 32 in 16 colours, as reader.ico beside this script. Run it again after
changing the drawing; the .ico file is kept in the tree so that the build
needs no Python.

Rows of the drawing: '.' see-through, then one letter per colour of PALETTE."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The standard 16 colours, as (red, green, blue); the drawing uses the letters.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
LETTERS = {"k": 0, "r": 1, "b": 4, "g": 8, "s": 7, "w": 15, "y": 11, "B": 12}

DRAWING = [
    "........................kk......",
    ".......................kyyk.....",
    "......................kyyk......",
    ".....................kyyk.......",
    "....................kyyk........",
    "...................kyyk.........",
    "..................kyyk..........",
    ".................kyyk...........",
    "................kyyk............",
    "...............kkyk.............",
    "..............kkkk..............",
    "..kkkkkkkkkkkkkk.kkkkkkkkkkkkk..",
    ".kwwwwwwwwwwwwwkkwwwwwwwwwwwwwk.",
    ".kwggggggggwwwwkkwwwwggggggggwk.",
    ".kwwwwwwwwwwwwwkkwwwwwwwwwwwwwk.",
    ".kwggggggggggwwkkwwggggggggggwk.",
    ".kwwwwwwwwwwwwwkkwwwwwwwwwwwwwk.",
    ".kwgggggggggggwkkwgggggggggggwk.",
    ".kwwwwwwwwwwwwwkkwwwwwwwwwwwwwk.",
    ".kwggggggggggwwkkwwggggggggggwk.",
    ".kwwwwwwwwwwwwwkkwwwwwwwwwwwwwk.",
    ".kwgggggggggggwkkwgggggggggggwk.",
    ".kwwwwwwwwwwwwwkkwwwwwwwwwwwwwk.",
    ".kwggggggggwwwwkkwwwwggggggggwk.",
    ".kwwwwwwwwwwwwwkkwwwwwwwwwwwwwk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbBBBBBBBBBBBBBBBBBBBBBBBBBBbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "................................",
    "................................",
]


def ico_bytes(rows):
    size = 32
    assert len(rows) == size and all(len(r) == size for r in rows)
    pixels = b""
    mask = b""
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for x in range(0, size, 2):
            a = LETTERS.get(row[x], 0)
            b = LETTERS.get(row[x + 1], 0)
            line.append((a << 4) | b)
        pixels += bytes(line)
        bits = 0
        for x in range(size):
            bits = (bits << 1) | (1 if row[x] == "." else 0)
        mask += struct.pack(">I", bits)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(pixels) + len(mask), 0, 0, 16, 0)
    image = header + table + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 22)
    return directory + entry + image


def main():
    with open(os.path.join(HERE, "reader.ico"), "wb") as f:
        f.write(ico_bytes(DRAWING))


if __name__ == "__main__":
    main()
