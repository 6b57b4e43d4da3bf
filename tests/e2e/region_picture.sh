#!/usr/bin/env bash
# A region is taken from the picture the overlay shows: a window that closes while the region
# is dragged is still in the capture as the user saw it, and with 表示 → マウスポインター the
# image differs from that picture only where the arrow is drawn at the mouse-up point.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
convert -size "$geometry" -seed 17 plasma:fractal -depth 8 "PNG24:$scratch/desk.png"
python3 "$src/tests/e2e/xdesk.py" "$scratch/desk.png" &
desk=$!
wine "$testwin" show 100 100 420 320 QvFrozen >/dev/null 2>&1 &
target=$!
trap 'kill "$desk" "$keeper" "$target" 2>/dev/null; qv_stop; rm -rf "$work" "$scratch"' EXIT
wait_until 30 xdotool search --onlyvisible --name '^xdesk$' || true
check "the pattern window shows" wait_until 60 shown QvFrozen
python3 "$src/tests/e2e/xscreen.py" wait 104 104 0 0 32 2 30 >/dev/null || true

qv_start
check "the main window opens" test -n "$qv_xid"
# Clear of the region below.
wine "$testwin" move "$main" "$main" 620 300 600 450 >/dev/null 2>&1 || true
wait_until 30 bash -c '[ "$(wine "$1" inspect Quorvane Quorvane | tr -d "\r" | sed -n "s/^rect=//p")" = "620,300,1220,750" ]' _ "$testwin" || true
keys alt+v m
import -window root "$scratch/before.png"

overlay_up() { [ "$(inspect CaptureWindow - visible)" = 1 ]; }
captured() { [ "$(state capture)" = 1 ]; }
focus_main
read -r bx by < <(wine "$testwin" button "$main" "$main" 1111 | tr -d '\r') || true
xdotool mousemove "$bx" "$by" click 1
check "the region button shows the overlay" wait_until 30 overlay_up
# From the bottom-right corner to the top-left one: the arrow at the mouse-up point points
# into the region.
xdotool mousemove 480 380; sleep 0.3
xdotool mousedown 1
wait_until 30 captured || true
xdotool mousemove 300 250; sleep 0.3
wine "$testwin" close QvFrozen >/dev/null 2>&1 || true
check "the pattern window closes during the drag" wait_until 30 bash -c '! xdotool search --name "^QvFrozen$" >/dev/null 2>&1'
xdotool mousemove 150 130; sleep 0.5
xdotool mouseup 1
check "the region is captured" wait_until 30 status_is "331 x 251 (96 dpi)"
quick_save
convert "$saved" -alpha off "PNG24:$scratch/saved.png"
convert "$scratch/before.png" -crop 331x251+150+130 +repage "PNG24:$scratch/expected.png"
count=$(pixel_diff "$scratch/saved.png" "$scratch/expected.png")
compare -fuzz 0 "$scratch/saved.png" "$scratch/expected.png" -compose src -highlight-color white \
  -lowlight-color black "PNG24:$scratch/diff.png" 2>/dev/null || true
# The differing pixels' bounding box, in the region's coordinates.
box=$(convert "$scratch/diff.png" -bordercolor black -border 1 -format '%@' info: 2>/dev/null || true)
IFS=+x read -r bw bh bx0 by0 <<<"$box"
check "the closed window is in the capture, which differs from what the screen showed only by the pointer ($count pixels)" \
  test "$count" -gt 20 -a "$count" -lt 600
check "  the arrow at the mouse-up point (differences in ${bw}x${bh} at $((bx0 - 1)),$((by0 - 1)))" \
  test "$((bx0 - 1))" -le 2 -a "$((by0 - 1))" -le 2 -a "$bw" -le 40 -a "$bh" -le 40

qv_stop
finish
