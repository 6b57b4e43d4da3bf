#!/usr/bin/env python3
"""Times the interactive program from outside, the way a user sees it: from the X event (or
the start of the process) to the moment the screen shows the result.

    gui_bench.py RUNS EXE DESK.png [drawing]

DESK.png is what the screen shows (a picture in an X window over the whole screen). The
timings, each the median of RUNS (the last of all their moves); with "drawing" only the last:
  start      `wine EXE` until the main window's toolbar is drawn
  hot key    Ctrl+F12 until the view shows the captured screen's top-left corner
  overlay    the release of the region button until the veil shows at a screen corner away from
             the main window: the first time in a run of the program, and once more
  region     mouse-up of a drag on the overlay until the view shows the region's corner
  selection  each move of a Ctrl+Shift drag over the view until the selection's tint reaches
             the pointer; the first move of a drag, which makes the drawing device, apart
  drawing    rectangle-tool drags over a 1920 x 1080 and a 3840 x 2160 image: each move until
             the screen at the drag's end point changes (the outline's corner arrives there);
             per image dropped on the view, a first drag 1 s after the image is shown (the
             first move apart), then a second drag (its first move apart); at least 20 drags
             of each kind and size over all runs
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


def drop(x, y, path):
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run(["python3", os.path.join(here, "..", "tests", "e2e", "xdnd_drop.py"), str(x), str(y), path],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def drawing_images(folder):
    """Per size, two plasma pictures that differ in a marked top-left corner, so that the view
    shows which of them it holds."""
    images = {}
    for width, height in ((1920, 1080), (3840, 2160)):
        pair = []
        for n, colour in enumerate(("rgb(10,200,30)", "rgb(200,10,200)")):
            path = os.path.join(folder, "draw-%dx%d-%d.png" % (width, height, n))
            if not os.path.exists(path):
                subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-seed", str(3 + n), "plasma:fractal",
                                "-fill", colour, "-draw", "rectangle 0,0,15,15", "-depth", "8", "PNG24:" + path],
                               check=True)
            pair.append((path, (int(colour[4:-1].split(",")[0]) << 16) | (int(colour[4:-1].split(",")[1]) << 8) |
                         int(colour[4:-1].split(",")[2])))
        images[(width, height)] = pair
    return images


def rectangle_drag(x0, y0, dx, dy, moves):
    """A left-button drag from (x0, y0) in `moves` steps of (dx, dy): the seconds from each
    xdotool motion until the screen at its end point changed, or None."""
    run("xdotool", "mousemove", str(x0), str(y0))
    time.sleep(0.15)
    run("xdotool", "mousedown", "1")
    time.sleep(0.15)
    samples = []
    for i in range(1, moves + 1):
        x, y = x0 + dx * i, y0 + dy * i
        # The 4-pixel outline is centred on the corner: the pixel up and left of it is covered.
        probe = (x - 1, y - 1, 1, 1)
        before = pixels(*probe)
        begin = time.monotonic()
        run("xdotool", "mousemove", str(x), str(y))
        waited = wait_for(lambda: pixels(*probe) != before, 10.0)
        samples.append(None if waited is None else time.monotonic() - begin)
        time.sleep(0.05)
    run("xdotool", "mouseup", "1")
    return samples


def drawing_drags(view_rect, images, drops, results):
    """Rectangle drags over each size's images, dropped again before each pair of drags."""
    vl, vt, vr, vb = view_rect
    for size, pair in images.items():
        for n in range(drops):
            path, marker = pair[len(results[size]["shown"]) % 2]
            drop((vl + vr) // 2, (vt + vb) // 2, path)
            # Shown when the view's corner carries the picture's mark.
            if wait_for(lambda: pixels(vl + 4, vt + 4, 1, 1) == [marker], 60.0) is None:
                results[size]["shown"].append(None)
                continue
            time.sleep(1.0)
            run("xdotool", "key", "r")
            time.sleep(0.1)
            # Over 60 % of the view, in 10 moves.
            dx, dy = max(4, (vr - vl) * 6 // 100), max(3, (vb - vt) * 6 // 100)
            first = rectangle_drag(vl + 30, vt + 30, dx, dy, 10)
            results[size]["shown"].append(first[0])
            results[size]["moves"].extend(first[1:])
            time.sleep(0.3)
            second = rectangle_drag(vl + 50, vt + 40, dx, dy, 10)
            results[size]["next"].append(second[0])
            results[size]["moves"].extend(second[1:])
            time.sleep(0.3)


def click(x, y):
    run("xdotool", "mousemove", str(x), str(y), "click", "1")


def end_program(program, wx, wy, wh):
    """Ends the program as a user does (its window activated, then Alt+F X), killing it after
    30 s; returns once it is gone."""
    click(wx + 20, wy + wh - 8)
    run("xdotool", "key", "alt+f", "x")
    try:
        program.wait(30)
    except subprocess.TimeoutExpired:
        program.kill()
    time.sleep(0.5)


def report(name, samples):
    samples = [s * 1000 for s in samples if s is not None]
    if not samples:
        print("%-34s no result" % name)
        return
    print("%-34s median %6.0f ms  (min %.0f, max %.0f, n=%d)" %
          (name, statistics.median(samples), min(samples), max(samples), len(samples)))


def main():
    runs, exe, desk = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    only_drawing = len(sys.argv) > 4 and sys.argv[4] == "drawing"
    starts, hotkeys, regions, first_moves, moves = [], [], [], [], []
    first_overlays, later_overlays = [], []
    images = drawing_images(os.path.dirname(os.path.abspath(desk)))
    drawn = {size: {"shown": [], "next": [], "moves": []} for size in images}
    drops = -(-20 // runs)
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
                view_rect = tuple(int(v) for v in line[5:].split(","))
                view = (view_rect[0], view_rect[1], 4, 4)
        if view is None:
            program.kill()
            continue
        if only_drawing:
            click(wx + 20, wy + wh - 8)
            # The keyboard focus to the view: a click there with the selection tool, on no shape.
            click(view_rect[0] + 10, view_rect[3] - 10)
            drawing_drags(view_rect, images, drops, drawn)
            end_program(program, wx, wy, wh)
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

            # --- drawing: rectangle drags over large images dropped on the view.
            drawing_drags(view_rect, images, drops, drawn)

        end_program(program, wx, wy, wh)
    report("start -> main window drawn", starts)
    if not only_drawing:
        report("Ctrl+F12 -> image in the view", hotkeys)
        report("toolbar -> overlay, first time", first_overlays)
        report("toolbar -> overlay, again", later_overlays)
        report("region mouse-up -> image in the view", regions)
        report("selection: first move of a drag", first_moves)
        report("selection: later moves", moves)
    for (width, height), result in drawn.items():
        report("draw %dx%d: first move, image new" % (width, height), result["shown"])
        report("draw %dx%d: first move, next drag" % (width, height), result["next"])
        report("draw %dx%d: later moves" % (width, height), result["moves"])


main()
