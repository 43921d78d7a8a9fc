#!/usr/bin/env python3
"""Writes sky.bmp, the picture of the sample book: a 48 by 32 pixel 24-bit
BMP of a sky that darkens upwards, a yellow sun and a green hill."""
import struct

W, H = 48, 32
row = (W * 3 + 3) & ~3
pixels = bytearray()
for y in range(H):          # bottom row first
    line = bytearray()
    for x in range(W):
        top = H - 1 - y     # 0 at the top of the picture
        r, g, b = 60 + 4 * top, 120 + 3 * top, 230
        if (x - 34) ** 2 + (top - 9) ** 2 <= 25:
            r, g, b = 250, 220, 40
        if top > 22 + ((x - 16) ** 2) // 60:
            r, g, b = 40, 150, 60
        line += bytes((b, g, r))
    pixels += line + bytes(row - len(line))
header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open('sky.bmp', 'wb') as f:
    f.write(header + info + pixels)
