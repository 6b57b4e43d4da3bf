#!/usr/bin/env bash
# Copy to the clipboard through the document, with no owner window: once the copying process
# has ended, an X program reads the image from the clipboard as image/bmp with the pixels of
# the file that was copied, at the size the zoom gives.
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
  timeout 30 xclip -selection clipboard -t image/bmp -o >"$work/out.bmp" 2>/dev/null || true
  check "X reads a BMP from the clipboard" bash -c 'head -c 2 "$1" | grep -q BM' _ "$work/out.bmp"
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
finish
