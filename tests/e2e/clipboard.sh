#!/usr/bin/env bash
# Copy to the clipboard through the document, with no owner window: once the copying process
# has ended, an X program reads the image from the clipboard as image/bmp and as image/png,
# both with the pixels of the file that was copied, at the size the zoom gives. The quick
# capture's /c does the same with the screen.
source "$(dirname "$0")/lib.bash"

keep_wine_server

# Copies image $1 with zoom entry $2 (8 is 1.0) in test_capture.exe, which then ends; leaves
# what X reads from the clipboard in $work/out.bmp.
copy_and_read() {
  rm -f "$work/out.bmp"
  # Something else on the clipboard first, so that a stale image cannot pass.
  printf 'not an image' | xclip -selection clipboard -i
  local windows="Z:${1//\//\\}"
  set +e
  (cd "$work" && QV_CLIPBOARD_IMAGE=$windows QV_CLIPBOARD_ZOOM_INDEX=$2 timeout 120 wine \
    "$build/tests/capture/test_capture.exe" --gtest_filter=ImageStoreTest.CopiesAFileForOtherPrograms \
    >"$work/gtest.log" 2>&1)
  rc=$?
  set -e
  check "copied $(basename "$1") at zoom entry $2" test "$rc" -eq 0
  check "the test really copied (not skipped)" bash -c '! grep -q SKIPPED "$1"' _ "$work/gtest.log"
  read_clipboard
}

# What X reads from the clipboard: $work/out.bmp and $work/out.png, each checked for its format,
# and the two pictures compared.
read_clipboard() {
  rm -f "$work/out.bmp" "$work/out.png"
  timeout 30 xclip -selection clipboard -t image/bmp -o >"$work/out.bmp" 2>/dev/null || true
  check "X reads a BMP from the clipboard" bash -c 'head -c 2 "$1" | grep -q BM' _ "$work/out.bmp"
  timeout 30 xclip -selection clipboard -t image/png -o >"$work/out.png" 2>/dev/null || true
  check "X reads a PNG from the clipboard" \
    bash -c '[ "$(od -An -tx1 -N8 "$1" | tr -d " \n")" = 89504e470d0a1a0a ]' _ "$work/out.png"
  check "  the PNG's picture is the BMP's ($(pixel_diff "$work/out.png" "$work/out.bmp") pixels differ)" \
    test "$(pixel_diff "$work/out.png" "$work/out.bmp")" = 0
}

# 24-bit, with an odd width so that the DIB's rows are padded.
convert -size 97x61 -seed 3 plasma:fractal -depth 8 "PNG24:$work/rgb.png"
copy_and_read "$work/rgb.png" 8
check "24-bit: same size" test "$(identify -format '%wx%h' "$work/out.bmp" 2>/dev/null)" = 97x61
check "24-bit: same pixels" test "$(pixel_diff "$work/rgb.png" "$work/out.bmp")" = 0

# 32-bit, opaque.
convert -size 64x40 -seed 5 plasma:fractal -depth 8 -alpha opaque "PNG32:$work/rgba.png"
copy_and_read "$work/rgba.png" 8
check "32-bit: same size" test "$(identify -format '%wx%h' "$work/out.bmp" 2>/dev/null)" = 64x40
check "32-bit: same pixels" test "$(pixel_diff "$work/rgba.png" "$work/out.bmp")" = 0

# Zoom entry 3 is 0.75: 97 x 61 becomes 72 x 45 (truncated).
copy_and_read "$work/rgb.png" 3
check "zoomed copy is 72x45" test "$(identify -format '%wx%h' "$work/out.bmp" 2>/dev/null)" = 72x45
check "zoomed PNG is 72x45" test "$(size "$work/out.png")" = 72x45

# The quick capture's /c: the whole screen, then at half size.
paint_root 5
screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
for zoom in 100 50; do
  printf 'not an image' | xclip -selection clipboard -i
  qv /z "$zoom" /c
  import -window root "$work/screen.png"
  check "/z $zoom /c exits 0" test "$rc" -eq 0
  read_clipboard
  if [ "$zoom" = 100 ]; then
    check "  the PNG is the screen ($(pixel_diff "$work/out.png" "$work/screen.png") pixels differ)" \
      test "$(pixel_diff "$work/out.png" "$work/screen.png")" = 0
  else
    half="$(( ${screen%x*} / 2 ))x$(( ${screen#*x} / 2 ))"
    check "  the PNG has the zoomed size $half ($(size "$work/out.png"))" test "$(size "$work/out.png")" = "$half"
  fi
done
finish
