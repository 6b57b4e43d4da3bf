#!/usr/bin/env python3
"""Draws the two toolbar icons (toolbar_save.ico, toolbar_print.ico) that stand in for the
system icon library's save and print icons where that library or its icons are missing: each
with images of 32, 48 and 64 pixels (96, 144 and 192 DPI), drawn at each size.

Run from anywhere: python3 resources/images/make_toolbar_icons.py
The outputs are committed beside this script. Drawing helpers come from make_images.py; the
output is byte-for-byte reproducible.
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

from make_images import (DARK, NAVY, PAPER, SKY, GREY, WHITE, encode_icon_image, paint, rect,  # noqa: E402
                         rounded, scaled, vertical)

SIZES = (32, 48, 64)
METAL = (190, 195, 205, 255)
SLOT = (60, 70, 90, 255)
INK = (90, 100, 120, 255)
BODY_TOP = (200, 204, 214, 255)
BODY_BOTTOM = (130, 136, 150, 255)
LAMP = (60, 190, 90, 255)


def save_layers():
    """A diskette: dark navy case, metal shutter with a slot, white label with lines."""
    return [
        (rounded(3, 3, 29, 29, 2), DARK),
        (rounded(4, 4, 28, 28, 1.5), vertical(SKY, NAVY, 4, 28)),
        (rect(9, 4, 23, 13), METAL),
        (rect(18, 6, 21, 11), SLOT),
        (rect(7, 17, 25, 28), PAPER),
        (rect(9, 20, 23, 21), INK),
        (rect(9, 23, 23, 24), INK),
    ]


def print_layers():
    """A printer: paper sheet at the top, grey body with a lamp, printed sheet coming out."""
    return [
        (rect(9, 2, 23, 12), DARK),
        (rect(10, 3, 22, 12), PAPER),
        (rounded(2, 10, 30, 24, 2.5), DARK),
        (rounded(3, 11, 29, 23, 2), vertical(BODY_TOP, BODY_BOTTOM, 11, 23)),
        (rect(24, 14, 27, 16), LAMP),
        (rect(7, 19, 25, 21), SLOT),
        (rect(8, 20, 24, 30), DARK),
        (rect(9, 20, 23, 29), PAPER),
        (rect(11, 23, 21, 24), GREY),
        (rect(11, 26, 18, 27), GREY),
    ]


def write_icon(path, layers):
    entries = [encode_icon_image(paint(size, scaled(layers, size), 4), size) for size in SIZES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(entries)))
    offset = 6 + 16 * len(entries)
    for size, data in zip(SIZES, entries):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in entries:
        out += data
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    write_icon(os.path.join(HERE, "toolbar_save.ico"), save_layers())
    write_icon(os.path.join(HERE, "toolbar_print.ico"), print_layers())
