#!/usr/bin/env bash
# The running program's copy as X programs read it: image/bmp (the DIB, set at the copy) and
# image/png (the PNG, made only when a program asks for it) both hold the image as it was when
# copied, even when the PNG is first asked for after an edit; a PNG that nobody asked for while
# the program ran is made as it ends, and both are still there once it has ended.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
# read_as TARGET FILE: what X reads from the clipboard as TARGET, into FILE.
read_as() { timeout 60 xclip -selection clipboard -t "$1" -o >"$2" 2>/dev/null || true; }
is_png() { [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ]; }
# bmp_sized FILE WxH: the clipboard's image/bmp, read into FILE, is a BMP of that size.
bmp_sized() { read_as image/bmp "$1"; head -c 2 "$1" | grep -q BM && [ "$(size "$1")" = "$2" ]; }
same() { [ "$(pixel_diff "$1" "$2")" = 0 ]; }

# An odd width, so that the DIB's rows are padded.
convert -size 97x61 -seed 12 plasma:fractal -depth 8 "PNG24:$scratch/image.png"
convert "$scratch/image.png" -rotate 90 "PNG24:$scratch/rotated.png"
qv_start
check "the main window opens" shown "$main"
drop_on_view "$scratch/image.png" || true
check "an image opens by a drop" wait_until 30 status_is "97 x 61 (96 dpi)"

printf 'before' | xclip -selection clipboard >/dev/null 2>&1
keys ctrl+c
check "Ctrl+C: X reads the DIB as image/bmp" wait_until 30 bmp_sized "$scratch/copy.bmp" 97x61
check "  with the image's pixels ($(pixel_diff "$scratch/copy.bmp" "$scratch/image.png") differ)" \
  same "$scratch/copy.bmp" "$scratch/image.png"

# An edit before anybody asks for the PNG: rotated right, the image becomes 61 x 97.
keys alt+i e r
check "the image is rotated after the copy" wait_until 30 status_is "61 x 97"
read_as image/png "$scratch/copy.png"
check "the PNG asked for after the edit is a PNG" is_png "$scratch/copy.png"
check "  of the image as copied, not as edited ($(size "$scratch/copy.png"), $(pixel_diff "$scratch/copy.png" "$scratch/image.png") differ)" \
  same "$scratch/copy.png" "$scratch/image.png"
read_as image/bmp "$scratch/copy-again.bmp"
check "  and so is the DIB ($(pixel_diff "$scratch/copy-again.bmp" "$scratch/image.png") differ)" \
  same "$scratch/copy-again.bmp" "$scratch/image.png"

# A copy whose PNG nobody asks for before the program ends.
keys ctrl+c
check "Ctrl+C of the rotated image: X reads its DIB" wait_until 30 bmp_sized "$scratch/rotated.bmp" 61x97
qv_stop
check "the program has ended" wait_until 30 test ! -d "/proc/$qv_pid"
read_as image/png "$scratch/after.png"
check "after the end X reads a PNG" is_png "$scratch/after.png"
check "  of the rotated image ($(size "$scratch/after.png"), $(pixel_diff "$scratch/after.png" "$scratch/rotated.png") differ)" \
  same "$scratch/after.png" "$scratch/rotated.png"
read_as image/bmp "$scratch/after.bmp"
check "  and its DIB ($(size "$scratch/after.bmp"), $(pixel_diff "$scratch/after.bmp" "$scratch/rotated.png") differ)" \
  same "$scratch/after.bmp" "$scratch/rotated.png"
finish
