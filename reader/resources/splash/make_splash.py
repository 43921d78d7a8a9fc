#!/usr/bin/env python3
"""Draws the reader's splash picture (bitmap 50): a white card with a blue
band, a page outline and a border, as a 24-bit bottom-up BMP."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from bmp24 import write_bmp  # noqa: E402

W, H = 240, 120
BLUE, WHITE, GREY, DARK = (160, 64, 0), (255, 255, 255), (192, 192, 192), (64, 64, 64)  # BGR


def pixel(x, y):
    if x in (0, W - 1) or y in (0, H - 1):
        return DARK
    if 8 <= y < 32:
        return BLUE
    # A page with its fold, on the left.
    if 24 <= x < 72 and 44 <= y < 108:
        edge = x in (24, 71) or y in (44, 107) or (x - 24) + (y - 44) == 12
        return DARK if edge else WHITE if (x - 24) + (y - 44) > 12 else GREY
    # Lines of text beside it.
    if 88 <= x < 220 and any(y0 <= y < y0 + 4 for y0 in (52, 66, 80, 94)):
        return GREY
    return WHITE


write_bmp("splash.bmp", W, H, pixel)
