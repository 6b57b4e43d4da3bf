#!/usr/bin/env bash
# The running program's copy as X programs read it: image/bmp (the DIB) and image/png (the
# PNG), both made only when a program asks for them, hold the image as it was when copied,
# shapes drawn in, even when both are first asked for after an edit; a copy that nobody read
# while the program ran is made as it ends, and both formats are still there once it has ended.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
# read_as TARGET FILE: what X reads from the clipboard as TARGET, into FILE.
read_as() { timeout 60 xclip -selection clipboard -t "$1" -o >"$2" 2>/dev/null || true; }
is_png() { [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ]; }
is_bmp() { head -c 2 "$1" | grep -q BM; }
# Whether the clipboard lists image/bmp: asks for the list of formats only, none of the data.
lists_bmp() { timeout 30 xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/bmp; }
same() { [ "$(pixel_diff "$1" "$2")" = 0 ]; }

# An odd width, so that the DIB's rows are padded.
convert -size 97x61 -seed 12 plasma:fractal -depth 8 "PNG24:$scratch/image.png"
qv_start
check "the main window opens" shown "$main"
drop_on_view "$scratch/image.png" || true
check "an image opens by a drop" wait_until 30 status_is "97 x 61 (96 dpi)"

# A rectangle drawn (at 100 % view and image points are the same), copied, and the image
# rotated right before anybody asks for either format.
keys r
view_drag 20 15 70 45
printf 'before' | xclip -selection clipboard >/dev/null 2>&1
keys ctrl+c
check "Ctrl+C lists image/bmp" wait_until 30 lists_bmp
keys alt+i e r
check "the image is rotated after the copy" wait_until 30 status_is "61 x 97"
read_as image/bmp "$scratch/copy.bmp"
check "the DIB asked for after the edit is a BMP" is_bmp "$scratch/copy.bmp"
read_as image/png "$scratch/copy.png"
check "the PNG asked for after the edit is a PNG" is_png "$scratch/copy.png"
# What the copy held: the same document again, once the rotation is undone.
keys ctrl+z
check "Ctrl+Z undoes the rotation" wait_until 30 status_is "97 x 61 (96 dpi)"
clipboard_png "$scratch/drawn.png"
check "  the document again holds the red rectangle ($(rgb "$scratch/drawn.png" 20 30))" \
  test "$(rgb "$scratch/drawn.png" 20 30)" = 255,0,0
check "the DIB holds the image as copied, with its rectangle ($(size "$scratch/copy.bmp"), $(pixel_diff "$scratch/copy.bmp" "$scratch/drawn.png") differ)" \
  same "$scratch/copy.bmp" "$scratch/drawn.png"
check "  and so does the PNG ($(size "$scratch/copy.png"), $(pixel_diff "$scratch/copy.png" "$scratch/drawn.png") differ)" \
  same "$scratch/copy.png" "$scratch/drawn.png"

# The same document copied again, with its rectangle, and neither format asked for before the
# program ends.
printf 'between' | xclip -selection clipboard >/dev/null 2>&1
keys ctrl+c
check "Ctrl+C lists image/bmp again" wait_until 30 lists_bmp
qv_stop
check "the program has ended" wait_until 30 test ! -d "/proc/$qv_pid"
read_as image/png "$scratch/after.png"
check "after the end X reads a PNG" is_png "$scratch/after.png"
check "  of the image with its rectangle ($(size "$scratch/after.png"), $(pixel_diff "$scratch/after.png" "$scratch/drawn.png") differ)" \
  same "$scratch/after.png" "$scratch/drawn.png"
read_as image/bmp "$scratch/after.bmp"
check "  and its DIB ($(size "$scratch/after.bmp"), $(pixel_diff "$scratch/after.bmp" "$scratch/drawn.png") differ)" \
  same "$scratch/after.bmp" "$scratch/drawn.png"
finish
