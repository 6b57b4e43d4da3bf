#!/usr/bin/env python3
"""Times the region overlay from outside its process (run by tools/bench-overlay).

The host (tests/e2e/qvoverlay.exe in repeat mode) shows its owner window at (800, 500); a click
on it starts a selection. For each run this script clicks the owner window and polls the screen
until the veil shows (start -> first frame), then presses the left button at (100, 100), drags
to a series of corners and polls, after each move, until the frame's right edge shows blue at
the new position (time per drag frame), and releases the button.

  overlay_bench.py RESULT_FILE RUNS
prints "first_frame_ms MEDIAN MIN MAX COUNT" and "drag_frame_ms MEDIAN MIN MAX COUNT".
"""
import ctypes
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from xscreen import Screen, is_blue  # noqa: E402


class Input:
    def __init__(self, screen):
        self.screen = screen
        self.xtst = ctypes.CDLL("libXtst.so.6")
        for name in ("XTestFakeMotionEvent", "XTestFakeButtonEvent"):
            getattr(self.xtst, name).restype = ctypes.c_int
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        screen.x.XFlush.argtypes = [ctypes.c_void_p]

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.screen.display, -1, x, y, 0)
        self.screen.x.XFlush(self.screen.display)

    def button(self, press):
        self.xtst.XTestFakeButtonEvent(self.screen.display, 1, 1 if press else 0, 0)
        self.screen.x.XFlush(self.screen.display)


def poll(condition, seconds=10.0):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            return False
    return True


def main(result_path, runs):
    screen = Screen()
    mouse = Input(screen)
    first_frames = []
    drag_frames = []
    def count():
        return sum(1 for _ in open(result_path)) if os.path.exists(result_path) else 0

    lines = count()
    for run in range(runs + 1):
        # The screen with the overlay hidden: the veil's expected value at (20, 20).
        mouse.move(850, 550)
        time.sleep(0.3)
        under = screen.pixel(20, 20)
        veil = [round(0.25 * v + 191.25) for v in under]
        start = time.monotonic()
        mouse.button(True)
        mouse.button(False)
        ok = poll(lambda: all(abs(a - b) <= 2 for a, b in zip(screen.pixel(20, 20), veil)))
        shown = time.monotonic()
        if not ok:
            print("run %d: the overlay did not show" % run, file=sys.stderr)
            continue
        mouse.move(100, 100)
        time.sleep(0.1)
        mouse.button(True)
        time.sleep(0.3)
        times = []
        for step in range(12):
            x, y = 400 + 8 * step, 300 + 5 * step
            mouse.move(x, y)
            moved = time.monotonic()
            # The right edge of the rectangle (100, 100, x + 1, y + 1), away from the label.
            if poll(lambda: is_blue(screen.pixel(x, 130)) or is_blue(screen.pixel(x + 1, 130)), 5):
                times.append(time.monotonic() - moved)
        mouse.button(False)
        lines += 1
        # The overlay is hidden again once the host has written its line.
        poll(lambda: count() >= lines, 30)
        if run == 0:
            continue  # the first start also makes the renderer's surface
        first_frames.append(shown - start)
        drag_frames.extend(times)
    for name, values in (("first_frame_ms", first_frames), ("drag_frame_ms", drag_frames)):
        if values:
            ms = [v * 1000 for v in values]
            print("%s %.1f %.1f %.1f %d" % (name, statistics.median(ms), min(ms), max(ms), len(ms)))
        else:
            print("%s none" % name)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
