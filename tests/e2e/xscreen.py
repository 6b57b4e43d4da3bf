#!/usr/bin/env python3
"""Reads the X screen for the end-to-end scripts and the overlay benchmark (X11 through ctypes).

  xscreen.py pixel X Y                      prints "R G B" of the screen pixel
  xscreen.py wait X Y R G B TOL SECONDS     waits until the pixel is within TOL of (R, G, B) on
                                            every channel; exit 1 when it never is
  xscreen.py waitblue X Y SECONDS           waits until the pixel, or one beside it, is blue
  xscreen.py waitveil BEFORE X Y SECONDS    waits until the pixel shows the veil over the pixel
                                            of the raw screen file BEFORE (within 2)
  xscreen.py waitplain BEFORE X Y SECONDS   waits until the pixel is that of BEFORE, unveiled
  xscreen.py overlay BEFORE DURING L T R B  checks a screen grab taken during a region drag
                                            (raw RGB files of the whole screen, see below)
                                            against the one taken before the overlay showed
Raw files are "WIDTHxHEIGHT" in their name's last dot-separated part before .rgb, e.g.
screen.1280x800.rgb, as written by "convert IMAGE -depth 8 rgb:FILE".
"""
import ctypes
import sys
import time


class Screen:
    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("cannot open the X display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def pixel(self, px, py):
        image = self.x.XGetImage(self.display, self.root, px, py, 1, 1, 0xFFFFFFFF, 2)
        value = self.x.XGetPixel(image, 0, 0)
        # The 1 x 1 image's data goes with the process; XDestroyImage is a macro.
        return (value >> 16) & 255, (value >> 8) & 255, value & 255

    def wait(self, px, py, want, tolerance, seconds):
        end = time.monotonic() + seconds
        while True:
            got = self.pixel(px, py)
            if all(abs(g - w) <= tolerance for g, w in zip(got, want)):
                return got
            if time.monotonic() > end:
                return None
            time.sleep(0.005)


def is_blue(p):
    return p[2] > 150 and p[2] - max(p[0], p[1]) > 60


def load(path):
    size = path.rsplit(".", 2)[-2]
    width, height = (int(v) for v in size.split("x"))
    data = open(path, "rb").read()
    return width, height, data


def check_overlay(before_path, during_path, left, top, right, bottom):
    """One line per verdict, "ok" or "FAIL"; exit status 1 when any failed."""
    width, height, before = load(before_path)
    _, _, during = load(during_path)
    failures = 0

    def px(data, x, y):
        i = (y * width + x) * 3
        return data[i], data[i + 1], data[i + 2]

    def veil(p):
        return tuple(0.25 * v + 191.25 for v in p)

    def verdict(ok, text):
        nonlocal failures
        print(("ok   - " if ok else "FAIL - ") + text)
        failures += 0 if ok else 1

    # The veil, everywhere well away from the rectangle and its label.
    worst = 0.0
    for y in range(0, height, 7):
        for x in range(0, width, 7):
            if left - 80 <= x < right + 80 and top - 40 <= y < bottom + 40:
                continue
            expected = veil(px(before, x, y))
            got = px(during, x, y)
            worst = max(worst, max(abs(g - e) for g, e in zip(got, expected)))
    verdict(worst <= 2, "veil is 0.25 p + 191.25 of the screen (worst channel off by %.2f)" % worst)

    # The unveiled rectangle: its inside, one pixel in from the frame, above and below the label.
    differing = 0
    compared = 0
    label_top = (top + bottom) // 2 - 22
    label_bottom = (top + bottom) // 2 + 22
    for y in range(top + 2, bottom - 2):
        if label_top <= y < label_bottom:
            continue
        for x in range(left + 2, right - 2):
            compared += 1
            if px(before, x, y) != px(during, x, y):
                differing += 1
    verdict(compared > 0 and differing == 0,
            "inside of the rectangle equals the screen (%d of %d pixels differ)" % (differing, compared))

    # The blue frame: on each edge, the pixel on or just inside the line is blue.
    blue = is_blue
    edges = {
        "left": [(x, (top + bottom) // 2 + d) for x in (left - 1, left) for d in (-25, 25)],
        "right": [(x, (top + bottom) // 2 + d) for x in (right - 1, right) for d in (-25, 25)],
        "top": [((left + right) // 2 + d, y) for y in (top - 1, top) for d in (-20, 20)],
        "bottom": [((left + right) // 2 + d, y) for y in (bottom - 1, bottom) for d in (-20, 20)],
    }
    for name, points in edges.items():
        hits = sum(1 for x, y in points if blue(px(during, x, y)))
        verdict(hits >= 2, "%s edge of the frame is blue (%d of %d points)" % (name, hits, len(points)))

    # The label: around the rectangle's centre, pixels that are neither veil nor screen.
    cx, cy = (left + right) // 2, (top + bottom) // 2
    drawn = 0
    for y in range(cy - 20, cy + 20):
        for x in range(cx - 70, cx + 70):
            if not (0 <= x < width and 0 <= y < height):
                continue
            if x in (left - 1, left, right - 1, right) or y in (top - 1, top, bottom - 1, bottom):
                continue
            inside = left <= x < right and top <= y < bottom
            expected = px(before, x, y) if inside else veil(px(before, x, y))
            if max(abs(g - e) for g, e in zip(px(during, x, y), expected)) > 40:
                drawn += 1
    verdict(drawn >= 30, "label pixels differ from the veil and the screen (%d pixels)" % drawn)
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "pixel":
        print(*Screen().pixel(int(argv[2]), int(argv[3])))
        return 0
    if len(argv) >= 9 and argv[1] == "wait":
        got = Screen().wait(int(argv[2]), int(argv[3]), [int(v) for v in argv[4:7]],
                            int(argv[7]), float(argv[8]))
        if got is None:
            return 1
        print(*got)
        return 0
    if len(argv) >= 5 and argv[1] == "waitblue":
        screen = Screen()
        end = time.monotonic() + float(argv[4])
        x, y = int(argv[2]), int(argv[3])
        while not any(is_blue(screen.pixel(x + d, y)) for d in (-1, 0, 1)):
            if time.monotonic() > end:
                return 1
            time.sleep(0.005)
        return 0
    if len(argv) >= 6 and argv[1] in ("waitveil", "waitplain"):
        width, _, before = load(argv[2])
        x, y = int(argv[3]), int(argv[4])
        i = (y * width + x) * 3
        want = list(before[i:i + 3])
        if argv[1] == "waitveil":
            want = [round(0.25 * v + 191.25) for v in want]
        return 0 if Screen().wait(x, y, want, 2, float(argv[5])) else 1
    if len(argv) >= 8 and argv[1] == "overlay":
        return check_overlay(argv[2], argv[3], *(int(v) for v in argv[4:8]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
