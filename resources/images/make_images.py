#!/usr/bin/env python3
"""Draws the program icon (quorvane.ico), the toolbar strips (toolbar.bmp, and
toolbar48.bmp and toolbar64.bmp for screens of 144 and 192 DPI) and the edit tools' strips
(tools.bmp of 24 pixels, tools36.bmp and tools48.bmp for 144 and 192 DPI).

Run from anywhere: python3 resources/images/make_images.py
The outputs are committed beside this script; rerun it after changing a drawing. Only the
standard library is used, and the output is byte-for-byte reproducible.

Every picture is a list of layers painted in order. A layer is a shape (a predicate that says
whether a point in pixel coordinates is inside) and a colour (RGBA, or a function of the point
for gradients). Each pixel is supersampled on a regular grid, so edges are antialiased.
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- shapes

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def frame(x0, y0, x1, y1, w):
    """The outline of a rectangle, w pixels wide, drawn inside it."""
    outer = rect(x0, y0, x1, y1)
    inner = rect(x0 + w, y0 + w, x1 - w, y1 - w)
    return lambda x, y: outer(x, y) and not inner(x, y)


def polygon(points):
    n = len(points)

    def inside(x, y):
        hit = False
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# ---------------------------------------------------------------- painting

def vertical(top, bottom, y0, y1):
    """A vertical gradient between two RGBA colours from y0 to y1."""
    def colour(x, y):
        t = min(max((y - y0) / (y1 - y0), 0.0), 1.0)
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))
    return colour


def paint(size, layers, samples):
    """Returns rows (top first) of RGBA float pixels, premultiplied."""
    step = 1.0 / samples
    offsets = [(i + 0.5) * step for i in range(samples)]
    total = samples * samples
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    for shape, colour in layers:
        for py in range(size):
            row = pixels[py]
            for px in range(size):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if shape(px + ox, py + oy):
                            hits += 1
                if hits == 0:
                    continue
                c = colour(px + 0.5, py + 0.5) if callable(colour) else colour
                a = c[3] / 255.0 * hits / total
                r, g, b, da = row[px]
                row[px] = (c[0] * a + r * (1 - a), c[1] * a + g * (1 - a),
                           c[2] * a + b * (1 - a), a + da * (1 - a))
    return pixels


def scaled(layers, size, unit=32):
    """The layers of a drawing made on a unit x unit grid, drawn again for size x size pixels:
    every shape and gradient is sampled at the finer resolution, nothing is stretched."""
    k = unit / size
    if k == 1:
        return layers

    def shape(inside):
        return lambda x, y: inside(x * k, y * k)

    def colour(c):
        return (lambda x, y: c(x * k, y * k)) if callable(c) else c
    return [(shape(inside), colour(c)) for inside, c in layers]


def to_bytes(v):
    return max(0, min(255, int(round(v))))


# ---------------------------------------------------------------- the program icon

BLUE_TOP = (70, 130, 230, 255)
BLUE_BOTTOM = (28, 58, 150, 255)
WHITE = (255, 255, 255, 255)


def icon_layers(s):
    u = s / 32.0                         # drawn on a 32-unit grid, scaled to s pixels
    line = max(2.0 * u, 1.5)             # bracket stroke; never thinner than 1.5 px
    layers = []
    # Rounded tile with a blue gradient.
    layers.append((rounded(0.5 * u, 0.5 * u, s - 0.5 * u, s - 0.5 * u, 6.5 * u),
                   vertical(BLUE_TOP, BLUE_BOTTOM, 0, s)))
    # Viewfinder corner brackets: the capture frame.
    a, b, arm = 5.0 * u, s - 5.0 * u, 7.0 * u
    brackets = []
    for cx, dx in ((a, 1), (b, -1)):
        for cy, dy in ((a, 1), (b, -1)):
            xs = sorted((cx, cx + dx * arm))
            ys = sorted((cy, cy + dy * line))
            brackets.append(rect(xs[0], ys[0], xs[1], ys[1]))
            xs = sorted((cx, cx + dx * line))
            ys = sorted((cy, cy + dy * arm))
            brackets.append(rect(xs[0], ys[0], xs[1], ys[1]))
    layers.append((union(*brackets), WHITE))
    # The lens in the middle: white ring, dark pupil, a small highlight.
    c = s / 2.0
    layers.append((circle(c, c, 7.0 * u), WHITE))
    layers.append((circle(c, c, 4.6 * u), (20, 40, 110, 255)))
    layers.append((circle(c - 1.6 * u, c - 1.6 * u, max(1.5 * u, 0.8)), (150, 200, 255, 255)))
    # The red shutter dot at the top right, inside the frame.
    layers.append((circle(s - 9.5 * u, 9.5 * u, max(1.8 * u, 1.0)), (235, 60, 50, 255)))
    return layers


def encode_icon_image(pixels, s):
    """One icon image of s x s painted pixels: 32-bit BGRA, bottom-up, straight (not
    premultiplied) alpha, then the AND mask (set where fully clear)."""
    colour = bytearray()
    for row in reversed(pixels):
        for r, g, b, a in row:
            if a > 0:
                colour += bytes((to_bytes(b / a), to_bytes(g / a), to_bytes(r / a), to_bytes(a * 255)))
            else:
                colour += b"\0\0\0\0"
    stride = ((s + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if to_bytes(a * 255) == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, s, 2 * s, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return bytes(header + colour + mask)


def icon_entry(s):
    samples = 4 if s <= 64 else 2
    return encode_icon_image(paint(s, icon_layers(s), samples), s)


def write_icon(path, sizes):
    entries = [icon_entry(s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(entries)))
    offset = 6 + 16 * len(entries)
    for s, data in zip(sizes, entries):
        dim = 0 if s >= 256 else s
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in entries:
        out += data
    with open(path, "wb") as f:
        f.write(out)


# ---------------------------------------------------------------- the toolbar strip

# The toolbar treats the colour of each frame's top-left pixel as transparent; that pixel is
# always background. Partly covered edge pixels are blended with a light toolbar grey instead,
# so that no pink fringe shows.
KEY = (255, 0, 255)
FACE = (240, 240, 240)

DARK = (40, 40, 48, 255)
NAVY = (30, 70, 160, 255)
SKY = (120, 170, 240, 255)
PALE = (215, 230, 250, 255)
PAPER = (252, 252, 252, 255)
GREY = (150, 150, 160, 255)
RED = (220, 50, 40, 255)
GREEN = (40, 150, 70, 255)


def window_layers(x0, y0, x1, y1, title):
    """A small window: dark outline, coloured title bar, white body."""
    return [
        (rect(x0, y0, x1, y1), DARK),
        (rect(x0 + 1, y0 + 1, x1 - 1, y0 + 6), title),
        (rect(x0 + 1, y0 + 6, x1 - 1, y1 - 1), PAPER),
    ]


def pointer(x, y):
    """An arrow pointer with its tip at x, y: white with a dark outline."""
    outer = [(0, 0), (0, 15), (4, 11.5), (6.8, 17.5), (9.4, 16.3), (6.7, 10.6), (11.3, 10.6)]
    inner = [(1.2, 2.9), (1.2, 12.2), (4.3, 9.4), (7.4, 15.9), (8.0, 15.6), (5.0, 9.4), (8.3, 9.4)]
    return [(polygon([(x + px, y + py) for px, py in outer]), DARK),
            (polygon([(x + px, y + py) for px, py in inner]), WHITE)]


def image_region():
    layers = [(rect(5, 6, 27, 24), (*SKY[:3], 90))]
    dashes = []
    for x in range(5, 27, 4):                      # top and bottom edges
        dashes.append(rect(x, 6, min(x + 2, 27), 8))
        dashes.append(rect(x, 22, min(x + 2, 27), 24))
    for y in range(6, 24, 4):                      # left and right edges
        dashes.append(rect(5, y, 7, min(y + 2, 24)))
        dashes.append(rect(25, y, 27, min(y + 2, 24)))
    layers.append((union(*dashes), NAVY))
    # Crosshair at the dragged corner.
    layers.append((union(rect(22, 25, 31, 28), rect(25, 22, 28, 31)), WHITE))
    layers.append((union(rect(22, 26, 31, 27), rect(26, 22, 27, 31)), DARK))
    return layers


def image_top_window():
    layers = window_layers(2, 10, 21, 28, (*GREY[:3], 255))
    layers += window_layers(10, 3, 30, 21, NAVY)
    # An upward chevron: the window in front.
    layers.append((polygon([(15, 16), (20, 11), (25, 16), (23, 18), (20, 15), (17, 18)]), SKY))
    return layers


def image_chosen_window():
    layers = window_layers(2, 3, 27, 24, NAVY)
    layers.append((frame(3, 9, 26, 23, 1), (*SKY[:3], 255)))
    layers += pointer(15, 12)
    return layers


def image_element():
    layers = window_layers(2, 3, 30, 28, GREY)
    layers.append((rect(5, 12, 27, 15), (*PALE[:3], 255)))
    layers.append((rect(5, 18, 16, 25), (*PALE[:3], 255)))
    layers.append((frame(17, 17, 28, 26, 2), RED))
    layers.append((rect(19, 19, 26, 24), (250, 220, 210, 255)))
    return layers


def image_whole_screen():
    return [
        (rounded(2, 4, 30, 24, 2), DARK),
        (rect(4, 6, 28, 22), vertical(SKY, NAVY, 6, 22)),
        (polygon([(6, 20), (13, 12), (18, 17), (21, 14), (26, 20)]), (*PALE[:3], 200)),
        (rect(14, 24, 18, 27), DARK),
        (rounded(9, 27, 23, 30, 1), DARK),
    ]


def image_hide():
    layers = window_layers(4, 2, 28, 17, NAVY)
    # A downward arrow into the tray bar.
    layers.append((union(rect(13, 10, 19, 20), polygon([(9, 19), (23, 19), (16, 26)])), WHITE))
    layers.append((union(rect(14, 11, 18, 20), polygon([(11, 20), (21, 20), (16, 25)])), GREEN))
    layers.append((rounded(3, 27, 29, 31, 1), DARK))
    layers.append((rect(22, 28, 27, 30), (*SKY[:3], 255)))
    return layers


TOOLBAR = [image_region, image_top_window, image_chosen_window, image_element,
           image_whole_screen, image_hide]


# ---------------------------------------------------------------- the tools strip

# The edit tools' band: one image per tool, in the band's order, on the same 32-unit grid and
# with the same transparent corner as the toolbar strip, drawn at three quarters of the
# toolbar's size so that every tool fits the window's first width.

def stroke(x0, y0, x1, y1, w):
    """A straight stroke w wide from (x0, y0) to (x1, y1), with square ends."""
    dx, dy = x1 - x0, y1 - y0
    length = (dx * dx + dy * dy) ** 0.5
    nx, ny = -dy / length * w / 2, dx / length * w / 2
    return polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])


def ring(cx, cy, r, w):
    return minus(circle(cx, cy, r), circle(cx, cy, r - w))


def oval_ring(cx, cy, rx, ry, w):
    outer = lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1
    inner = lambda x, y: ((x - cx) / (rx - w)) ** 2 + ((y - cy) / (ry - w)) ** 2 <= 1
    return minus(outer, inner)


def tool_select():
    return pointer(11, 7)


def tool_rectangle():
    return [(frame(4, 7, 28, 25, 3), RED)]


def tool_ellipse():
    return [(oval_ring(16, 16, 13, 10, 3), RED)]


def tool_line():
    return [(stroke(5, 26, 27, 6, 3), RED)]


def tool_arrow():
    return [(stroke(5, 27, 20, 12, 3), RED),
            (polygon([(28, 4), (25.5, 17), (15, 6.5)]), RED)]


def tool_pen():
    """A freehand wave ending at the pen's nib."""
    wave = union(*(circle(3 + i * 0.5, 23 + 3.5 * math.sin(i * 0.5 / 12 * 2 * math.pi), 1.5) for i in range(0, 25)))
    return [(wave, RED), (stroke(17, 20, 28, 9, 5), NAVY), (polygon([(14, 23), (15.3, 18.3), (18.7, 21.7)]), DARK)]


def tool_marker():
    return [(rect(3, 12, 29, 22), (255, 220, 0, 150)),
            (rect(6, 15, 26, 16), DARK), (rect(6, 18, 20, 19), DARK),
            (stroke(20, 14, 29, 5, 6), (*GREY[:3], 255)), (polygon([(16.5, 17.5), (18, 12), (22.5, 16.5)]), (255, 200, 0, 255))]


def tool_text():
    return [(union(rect(6, 5, 26, 9), rect(14, 5, 18, 27), rect(11, 24, 21, 27)), DARK)]


def tool_step():
    one = union(rect(15, 9, 18, 23), polygon([(15, 9), (18, 9), (12, 13.5), (12, 11)]), rect(12, 21, 21, 23))
    return [(circle(16, 16, 13), RED), (one, WHITE)]


def tool_blackout():
    return [(rect(2, 9, 30, 23), (*PALE[:3], 255)), (rect(6, 12, 26, 20), (0, 0, 0, 255))]


def tool_mosaic():
    shades = [(120, 130, 150), (180, 190, 205), (90, 100, 120), (150, 160, 180)]
    cells = []
    for row in range(4):
        for col in range(4):
            r, g, b = shades[(row * 3 + col * 2) % 4]
            cells.append((rect(4 + col * 6, 4 + row * 6, 10 + col * 6, 10 + row * 6), (r, g, b, 255)))
    return [(rect(3, 3, 29, 29), DARK)] + cells


def tool_crop():
    return [(union(rect(7, 2, 10, 25), rect(7, 22, 30, 25)), DARK),
            (union(rect(2, 7, 25, 10), rect(22, 7, 25, 30)), NAVY)]


TOOLS = [tool_select, tool_rectangle, tool_ellipse, tool_line, tool_arrow, tool_pen, tool_marker,
         tool_text, tool_step, tool_blackout, tool_mosaic, tool_crop]


def write_toolbar(path, size=32, drawings=TOOLBAR):
    frames = [paint(size, scaled(f(), size), 4) for f in drawings]
    width = size * len(frames)
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for y in reversed(range(size)):
        line = bytearray()
        for pixels in frames:
            for x, (r, g, b, a) in enumerate(pixels[y]):
                covered = to_bytes(a * 255)
                if covered == 0 or (x == 0 and y == 0):
                    line += bytes((KEY[2], KEY[1], KEY[0]))
                else:
                    line += bytes((to_bytes(b + FACE[2] * (1 - a)), to_bytes(g + FACE[1] * (1 - a)),
                                   to_bytes(r + FACE[0] * (1 - a))))
        line += bytes(stride - len(line))
        body += line
    info = struct.pack("<IiiHHIIiiII", 40, width, size, 1, 24, 0, len(body), 3780, 3780, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(body), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + body)


if __name__ == "__main__":
    write_icon(os.path.join(HERE, "quorvane.ico"), [16, 24, 32, 48, 64, 128, 256])
    write_toolbar(os.path.join(HERE, "toolbar.bmp"))
    write_toolbar(os.path.join(HERE, "toolbar48.bmp"), 48)
    write_toolbar(os.path.join(HERE, "toolbar64.bmp"), 64)
    write_toolbar(os.path.join(HERE, "tools.bmp"), 24, TOOLS)
    write_toolbar(os.path.join(HERE, "tools36.bmp"), 36, TOOLS)
    write_toolbar(os.path.join(HERE, "tools48.bmp"), 48, TOOLS)
