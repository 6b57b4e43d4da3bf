#!/usr/bin/env python3
"""Shows a picture over the whole X screen in a window of its own that ignores every click and
key, as a desktop background would: the tests' known screen content.

    xdesk.py PICTURE

Runs until killed. Only libX11 and ImageMagick's convert are needed.
"""
import ctypes
import ctypes.util
import subprocess
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")


class SetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
x11.XRootWindow.restype = ctypes.c_ulong
x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDefaultVisual.restype = ctypes.c_void_p
x11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDefaultGC.restype = ctypes.c_void_p
x11.XDefaultGC.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCreateWindow.restype = ctypes.c_ulong
x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p,
                              ctypes.c_ulong, ctypes.POINTER(SetWindowAttributes)]
x11.XCreatePixmap.restype = ctypes.c_ulong
x11.XCreatePixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
x11.XCreateImage.restype = ctypes.c_void_p
x11.XCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_int,
                             ctypes.c_char_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
x11.XPutImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                          ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
x11.XSetWindowBackgroundPixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XLowerWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
CW_OVERRIDE_REDIRECT, Z_PIXMAP, INPUT_OUTPUT = 1 << 9, 2, 1


def main():
    picture = sys.argv[1]
    size = subprocess.run(["identify", "-format", "%w %h", picture], stdout=subprocess.PIPE, text=True).stdout
    width, height = (int(v) for v in size.split())
    # 32-bit pixels, blue first, as a 24-bit TrueColor visual stores them.
    data = subprocess.run(["convert", picture, "-depth", "8", "bgra:-"], stdout=subprocess.PIPE).stdout
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xdesk: cannot open the display")
    screen = x11.XDefaultScreen(display)
    root = x11.XRootWindow(display, screen)
    depth = x11.XDefaultDepth(display, screen)
    attributes = SetWindowAttributes()
    # Not managed, takes no input (no event mask), never raised over the program's windows.
    attributes.override_redirect = 1
    window = x11.XCreateWindow(display, root, 0, 0, width, height, 0, depth, INPUT_OUTPUT,
                               x11.XDefaultVisual(display, screen), CW_OVERRIDE_REDIRECT,
                               ctypes.byref(attributes))
    x11.XStoreName(display, window, b"xdesk")
    pixmap = x11.XCreatePixmap(display, window, width, height, depth)
    buffer = ctypes.create_string_buffer(data, len(data))
    image = x11.XCreateImage(display, x11.XDefaultVisual(display, screen), depth, Z_PIXMAP, 0, buffer,
                             width, height, 32, width * 4)
    x11.XPutImage(display, pixmap, x11.XDefaultGC(display, screen), image, 0, 0, 0, 0, width, height)
    # The server repaints the window from its background: nothing to do on exposure.
    x11.XSetWindowBackgroundPixmap(display, window, pixmap)
    x11.XMapWindow(display, window)
    x11.XLowerWindow(display, window)
    x11.XClearWindow(display, window)
    x11.XFlush(display)
    while True:
        time.sleep(3600)


main()
