#!/usr/bin/env python3
"""Writes the odd and hostile image files that the open-file table runs through the document:
python3 make_odd_files.py FOLDER. Prints one line per file: NAME EXPECTATION, where
EXPECTATION is "opens WxH" or "refused". Files whose result depends on the platform's codec
say "either"."""
import os
import struct
import subprocess
import sys
import zlib

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
table = []


def put(name, data, expect):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    table.append((name, expect))


def png(width, height, rows=None, colour_type=2, depth=8, idat=None):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    if idat is None:
        raw = b"".join(b"\0" + row for row in rows)
        idat = zlib.compress(raw)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def bmp(width, height, bits, pixels, palette=b"", offset=None, size_image=0):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, size_image, 2835, 2835,
                       len(palette) // 4, 0)
    if offset is None:
        offset = 14 + len(info) + len(palette)
    body = info + palette + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


# A small picture that every valid file shows: 5 x 3, BGR rows bottom-up for BMP.
W, H = 5, 3
rgb = [[((x * 50) & 255, (y * 90) & 255, 200) for x in range(W)] for y in range(H)]
png_rows = [bytes(c for p in row for c in p) for row in rgb]
good_png = png(W, H, png_rows)
put("good.png", good_png, "opens 5x3")


def bmp_rows(rows, top_down=False):
    out = b""
    for row in (rows if top_down else reversed(rows)):
        line = bytes(c for (r, g, b) in row for c in (b, g, r))
        out += line + b"\0" * ((4 - len(line) % 4) % 4)
    return out


good_bmp = bmp(W, H, 24, bmp_rows(rgb))
put("good.bmp", good_bmp, "opens 5x3")

# The platform's own tools make the other containers from the same picture.
ppm = os.path.join(folder, "source.ppm")
with open(ppm, "wb") as f:
    f.write(b"P6 %d %d 255\n" % (W, H) + b"".join(png_rows))
for name, extra in (("good.jpg", []), ("good.tif", ["-compress", "none"]), ("good.gif", []),
                    ("good.ico", [])):
    subprocess.run(["convert", ppm] + extra + [os.path.join(folder, name)], check=True)
os.remove(ppm)
table += [("good.jpg", "opens 5x3"), ("good.tif", "opens 5x3"), ("good.gif", "opens 5x3"),
          ("good.ico", "opens 5x3")]
# An animated GIF: its first frame only.
subprocess.run(["convert", "-size", "7x4", "xc:red", "-size", "7x4", "xc:blue", "-loop", "0",
                os.path.join(folder, "animated.gif")], check=True)
table.append(("animated.gif", "opens 7x4"))

put("empty.png", b"", "refused")
put("text.png", "これは画像ではありません\r\n".encode("utf-8") * 20, "refused")


def read(name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


# Truncated files: the header survives, the pixels do not.
put("truncated.png", good_png[:len(good_png) - 30], "refused")
put("truncated.bmp", good_bmp[:14 + 40 + 8], "refused")
jpg = read("good.jpg")
put("truncated.jpg", jpg[:len(jpg) // 2], "either")
tif = read("good.tif")
put("truncated.tif", tif[:len(tif) // 2], "either")
put("header-only.png", good_png[:33], "refused")

# Headers that claim 100000 x 100000 pixels over a few bytes.
put("huge.png", png(100000, 100000, idat=zlib.compress(b"\0" * 1000)), "refused")
put("huge.bmp", bmp(100000, 100000, 24, b"\0" * 64), "refused")
put("huge-1bit.bmp", bmp(100000, 100000, 1, b"\0" * 64, palette=b"\0\0\0\0\xff\xff\xff\0"), "refused")
put("huge-topdown.bmp", bmp(100000, -100000, 32, b"\0" * 64), "refused")
put("wide.png", png(0x7FFFFFFF, 1, idat=zlib.compress(b"\0" * 100)), "refused")
# Sizes whose pixel buffers are a multiple of 4 GiB: a size computed in 32 bits wraps to a
# few bytes.
put("wrapping.png", png(65536, 65536, colour_type=6, idat=zlib.compress(b"\0" * 100000)), "refused")
# A JPEG frame header of 65000 x 65000.
sof = jpg.find(b"\xff\xc0")
if sof < 0:
    sof = jpg.find(b"\xff\xc2")
huge_jpg = jpg[:sof + 5] + struct.pack(">HH", 65000, 65000) + jpg[sof + 9:]
put("huge.jpg", huge_jpg, "refused")
put("wrapping.jpg", jpg[:sof + 5] + struct.pack(">HH", 32768, 43691) + jpg[sof + 9:], "refused")
# A GIF whose screen and image claim 65535 x 65535.
gif = bytearray(read("good.gif"))
gif[6:10] = struct.pack("<HH", 65535, 65535)
image = gif.find(b"\x2c", 13 + (3 << ((gif[10] & 7) + 1) if gif[10] & 0x80 else 13))
if image >= 0:
    gif[image + 5:image + 9] = struct.pack("<HH", 65535, 65535)
put("huge.gif", bytes(gif), "refused")

# BMP oddities: rows top-down (valid), no rows, pixels past the end, one bit with a palette.
put("topdown.bmp", bmp(W, -H, 24, bmp_rows(rgb, top_down=True)), "opens 5x3")
put("zero-height.bmp", bmp(W, 0, 24, b""), "refused")
put("offset-past-end.bmp", bmp(W, H, 24, bmp_rows(rgb), offset=100000), "refused")
one_bit = b"".join(bytes([0b10100000]) + b"\0\0\0" for _ in range(H))
put("one-bit.bmp", bmp(W, H, 1, one_bit, palette=b"\x00\x00\x00\x00\xff\xff\xff\x00"), "opens 5x3")
put("bad-bits.bmp", bmp(W, H, 7, b"\0" * 64), "refused")
put("negative-width.bmp", bmp(-W, H, 24, bmp_rows(rgb)), "refused")

# A TIFF whose directory names itself as the next one, and one whose first directory is the
# header.
def tiff(next_offset, first=8, side=1):
    entries = [
        (256, 4, 1, side), (257, 4, 1, side), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
        (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, 1), (279, 4, 1, 1),
    ]
    ifd_size = 2 + 12 * len(entries) + 4
    data_offset = 8 + ifd_size
    out = b"II*\0" + struct.pack("<I", first)
    body = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = data_offset
        if kind == 3:
            body += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            body += struct.pack("<HHII", tag, kind, count, value)
    body += struct.pack("<I", next_offset)
    return out + body + b"\x80"


put("looping.tif", tiff(8), "either")
put("header-as-directory.tif", tiff(0, first=0), "refused")
put("huge.tif", tiff(0, side=100000), "refused")


# Icons and cursors whose entry is a large image over a few bytes: the decoder computes the
# entry's buffer in 32 bits. A DIB entry's height counts its colour and mask rows.
def icon(entries, kind=1):
    out = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for data in entries:
        out += struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    return out + body


def dib_entry(width, height, bits, extra):
    palette = b"\0" * (4 << bits) if bits <= 8 else b""
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 0, 0, 0, 0) + palette + extra


small_entry = dib_entry(W, 2 * H, 32, b"\x80" * (W * H * 4) + b"\0" * (4 * H))
for ext, kind in (("ico", 1), ("cur", 2)):
    put("small-entry." + ext, icon([small_entry], kind), "opens 5x3" if kind == 1 else "either")
    put("huge-png-entry." + ext,
        icon([png(32768, 32768, colour_type=6, idat=zlib.compress(b"\0" * 20000))], kind), "refused")
    put("huge-dib32-entry." + ext, icon([dib_entry(32768, 2 * 32768, 32, b"\0" * 256)], kind), "refused")
    put("huge-dib8-entry." + ext, icon([dib_entry(65536, 2 * 65536, 8, b"\0" * 256)], kind), "refused")
# A good first entry and a huge second one.
put("huge-second-entry.ico", icon([small_entry, dib_entry(32768, 2 * 32768, 32, b"\0" * 64)]), "refused")


# A DDS texture: magic, 124-byte header (height at 12, width at 16 of the file), DXT1 blocks.
def dds(width, height, blocks):
    header = struct.pack("<IIIIIII", 124, 0x81007, height, width, len(blocks), 0, 0) + b"\0" * 44
    header += struct.pack("<II4sIIIII", 32, 4, b"DXT1", 0, 0, 0, 0, 0)
    header += struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
    return b"DDS " + header + blocks


put("small.dds", dds(4, 4, b"\x00\xf8\x1f\x00" + b"\0" * 4), "either")
put("huge.dds", dds(65535, 65535, b"\0" * 64), "refused")

for name, expect in table:
    print(name, expect)
