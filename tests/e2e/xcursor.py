#!/usr/bin/env python3
"""Prints the X pointer's current cursor image as "WIDTHxHEIGHT DIGEST", so that a test can
tell whether a program changed the cursor (XFixes; only libX11 and libXfixes are needed)."""
import ctypes
import ctypes.util
import hashlib
import sys


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("xcursor: cannot open the display")
image = xfixes.XFixesGetCursorImage(display)
if not image:
    sys.exit("xcursor: no cursor image")
c = image.contents
pixels = bytes(memoryview((ctypes.c_uint32 * (c.width * c.height))(*[c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height)])))
print("%dx%d %s" % (c.width, c.height, hashlib.sha1(pixels).hexdigest()[:12]))
