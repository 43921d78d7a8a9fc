#!/usr/bin/env python3
"""Draws the faces of the Header/Footer dialog's three insert buttons
(bitmaps PAGE, TIME and DATE): a page with a number sign, a clock and a
calendar, 20 x 14, as 24-bit bottom-up BMPs. Pixel (0, 0) is the key
colour the button replaces by its face colour."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from bmp24 import write_bmp  # noqa: E402

W, H = 20, 14
KEY, INK, PAPER, RED = (255, 0, 255), (0, 0, 0), (255, 255, 255), (0, 0, 192)  # BGR


def page(x, y):
    if not (5 <= x <= 14 and 1 <= y <= 12):
        return KEY
    if x in (5, 14) or y in (1, 12):
        return INK
    # A number sign in the middle of the page.
    if (x in (8, 11) and 3 <= y <= 10) or (y in (5, 8) and 7 <= x <= 12):
        return INK
    return PAPER


def clock(x, y):
    d = math.hypot(x - 9.5, y - 6.5)
    if d > 6.2:
        return KEY
    if d > 5.2:
        return INK
    # Hands: to twelve and to three.
    if (x in (9, 10) and 2 <= y <= 7) or (y in (6, 7) and 9 <= x <= 13):
        return INK
    return PAPER


def date(x, y):
    if not (3 <= x <= 16 and 1 <= y <= 12):
        return KEY
    if y <= 3:
        return RED
    if x in (3, 16) or y == 12 or (y - 4) % 3 == 2 or (x - 3) % 3 == 0:
        return INK
    return PAPER


write_bmp("page.bmp", W, H, page)
write_bmp("time.bmp", W, H, clock)
write_bmp("date.bmp", W, H, date)
