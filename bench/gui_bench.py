#!/usr/bin/env python3
"""Times the interactive program from outside, the way a user sees it: from the X event (or
the start of the process) to the moment the screen shows the result.

    gui_bench.py RUNS EXE DESK.png

DESK.png is what the screen shows (a picture in an X window over the whole screen). Four
timings, each the median of RUNS (the last of all their moves):
  start      `wine EXE` until the main window's toolbar is drawn
  hot key    Ctrl+F12 until the view shows the captured screen's top-left corner
  overlay    the release of the region button until the veil shows at a screen corner away from
             the main window: the first time in a run of the program, and once more
  region     mouse-up of a drag on the overlay until the view shows the region's corner
  selection  each move of a Ctrl+Shift drag over the view until the selection's tint reaches
             the pointer; the first move of a drag, which makes the drawing device, apart
The screen is read with XGetImage over a few pixels, every millisecond or so. Needs libX11
and xdotool only.
"""
import ctypes
import ctypes.util
import os
import statistics
import subprocess
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("gui_bench: cannot open the display")
root = x11.XDefaultRootWindow(display)


def pixels(x, y, w, h):
    """The 0xRRGGBB values of a small screen rectangle, row by row."""
    image = x11.XGetImage(display, root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
    if not image:
        return None
    # XImage's get_pixel is a function pointer in the structure; XGetPixel is its wrapper.
    values = [x11.XGetPixel(image, i, j) & 0xFFFFFF for j in range(h) for i in range(w)]
    x11.XDestroyImage(image)
    return values


def wait_for(predicate, timeout=30.0):
    """Seconds until predicate() holds, polling as fast as the server answers; None on timeout."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if predicate():
            return time.monotonic() - start
        time.sleep(0.0005)
    return None


def timed(action, probe, expected):
    """Seconds from running the action until the probed pixels are the expected ones, or None."""
    begin = time.monotonic()
    run(*action)
    waited = wait_for(lambda: pixels(*probe) == expected)
    return None if waited is None else time.monotonic() - begin


def run(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


def desk_pixels(path, x, y, w, h):
    """The desk picture's pixels at the rectangle, as pixels() gives them."""
    data = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "rgb:-"],
                          stdout=subprocess.PIPE).stdout
    return [(data[i] << 16) | (data[i + 1] << 8) | data[i + 2] for i in range(0, len(data), 3)]


def main_window():
    out = run("xdotool", "search", "--onlyvisible", "--name", "^Quorvane$").split()
    return out[0] if out else None


def geometry(window):
    values = dict(line.split("=") for line in run("xdotool", "getwindowgeometry", "--shell", window).split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def click(x, y):
    run("xdotool", "mousemove", str(x), str(y), "click", "1")


def report(name, samples):
    samples = [s * 1000 for s in samples if s is not None]
    if not samples:
        print("%-34s no result" % name)
        return
    print("%-34s median %6.0f ms  (min %.0f, max %.0f, n=%d)" %
          (name, statistics.median(samples), min(samples), max(samples), len(samples)))


def main():
    runs, exe, desk = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    starts, hotkeys, regions, first_moves, moves = [], [], [], [], []
    first_overlays, later_overlays = [], []
    for _ in range(runs):
        # --- start: until the toolbar's first button is drawn over the desk.
        begin = time.monotonic()
        program = subprocess.Popen(["wine", exe], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = None
        while window is None and time.monotonic() - begin < 60:
            window = main_window()
        if window is None:
            program.kill()
            continue
        wx, wy, ww, wh = geometry(window)
        # The first toolbar button sits a little below the menu bar; its middle differs from the
        # desk once the window is drawn.
        probe = (wx + 16, wy + 40, 4, 4)
        background = desk_pixels(desk, *probe)
        waited = wait_for(lambda: pixels(*probe) not in (None, background))
        starts.append(None if waited is None else time.monotonic() - begin)
        time.sleep(1.0)

        # The view's top-left corner: after a capture of the screen it shows the desk's corner.
        view = None
        for line in run("wine", os.environ["QV_TESTWIN"], "inspect", "-", "Quorvane").splitlines():
            if line.startswith("view="):
                vl, vt, _, _ = (int(v) for v in line[5:].split(","))
                view = (vl, vt, 4, 4)
        if view is None:
            program.kill()
            continue
        # --- hot key: Ctrl+F12 with the window active, until the view shows the screen.
        click(wx + 20, wy + wh - 8)
        time.sleep(0.5)
        hotkeys.append(timed(["xdotool", "key", "ctrl+F12"], view, desk_pixels(desk, 0, 0, 4, 4)))
        time.sleep(1.0)

        # --- region: the toolbar's region button, a drag, and the mouse-up until the view
        # shows the region's corner.
        button = run("wine", os.environ["QV_TESTWIN"], "button", "-", "Quorvane", "1111").split()
        if len(button) == 2:
            # --- overlay: the region button until the veil shows at a corner away from the window,
            # the first time in the run and once more after Escape.
            corner = [(x, y) for x, y in ((5, 5), (1270, 5), (5, 790), (1270, 790))
                      if not (wx - 2 <= x < wx + ww + 2 and wy - 2 <= y < wy + wh + 2)][0]
            under = desk_pixels(desk, corner[0], corner[1], 1, 1)[0]
            veil = [round(0.25 * ((under >> s) & 0xFF) + 191.25) for s in (16, 8, 0)]
            veiled = lambda: (lambda p: p is not None and all(
                abs(((p[0] >> s) & 0xFF) - v) <= 2 for s, v in zip((16, 8, 0), veil)))(pixels(corner[0], corner[1], 1, 1))
            for series in (first_overlays, later_overlays):
                run("xdotool", "mousemove", button[0], button[1])
                time.sleep(0.3)
                # The button acts when it is released; `xdotool click` itself sleeps between the two.
                run("xdotool", "mousedown", "1")
                time.sleep(0.2)
                begin = time.monotonic()
                run("xdotool", "mouseup", "1")
                waited = wait_for(veiled, 10.0)
                series.append(None if waited is None else time.monotonic() - begin)
                time.sleep(0.5)
                if series is first_overlays:
                    run("xdotool", "key", "Escape")
                    time.sleep(1.0)
            time.sleep(1.0)
            run("xdotool", "mousemove", "300", "200")
            time.sleep(0.5)
            run("xdotool", "mousedown", "1")
            # The overlay reads the pointer when it handles the button: wait until it has.
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and "capture=1" not in run(
                    "wine", os.environ["QV_TESTWIN"], "inspect", "-", "Quorvane"):
                time.sleep(0.1)
            run("xdotool", "mousemove", "400", "300")
            time.sleep(0.5)
            run("xdotool", "mousemove", "500", "350")
            time.sleep(0.8)
            regions.append(timed(["xdotool", "mouseup", "1"], view, desk_pixels(desk, 300, 200, 4, 4)))
            time.sleep(0.5)

            # --- selection: a Ctrl+Shift drag over the region's image in the view.
            x0, y0 = view[0] + 10, view[1] + 10
            run("xdotool", "mousemove", str(x0), str(y0), "keydown", "ctrl+shift")
            time.sleep(0.3)
            run("xdotool", "mousedown", "1")
            time.sleep(0.5)
            for i in range(1, 9):
                x, y = x0 + 6 * i, y0 + 4 * i
                probe = (x - 2, y - 2, 1, 1)
                before = pixels(*probe)
                begin = time.monotonic()
                run("xdotool", "mousemove", str(x), str(y))
                waited = wait_for(lambda: pixels(*probe) != before, 10.0)
                (first_moves if i == 1 else moves).append(None if waited is None else time.monotonic() - begin)
                time.sleep(0.2)
            run("xdotool", "mouseup", "1", "keyup", "ctrl+shift")
            time.sleep(0.5)

        click(wx + 20, wy + wh - 8)
        run("xdotool", "key", "alt+f", "x")
        try:
            program.wait(30)
        except subprocess.TimeoutExpired:
            program.kill()
        time.sleep(0.5)
    report("start -> main window drawn", starts)
    report("Ctrl+F12 -> image in the view", hotkeys)
    report("toolbar -> overlay, first time", first_overlays)
    report("toolbar -> overlay, again", later_overlays)
    report("region mouse-up -> image in the view", regions)
    report("selection: first move of a drag", first_moves)
    report("selection: later moves", moves)


main()
