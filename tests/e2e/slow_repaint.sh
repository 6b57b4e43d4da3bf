#!/usr/bin/env bash
# Nothing of the main window ever appears in a capture: with it shown over a window that takes
# 150 ms to repaint, the whole-screen capture (Ctrl+F12) and a region dragged over that window
# hold the window repainted, pixel for pixel as the screen showed it before the main window
# came over it.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
convert -size "$geometry" -seed 9 plasma:fractal -depth 8 "PNG24:$scratch/desk.png"
python3 "$src/tests/e2e/xdesk.py" "$scratch/desk.png" &
desk=$!
helpers=()
trap 'kill "$desk" "$keeper" "${helpers[@]}" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
wait_until 30 xdotool search --onlyvisible --name '^xdesk$' || true

wine "$testwin" slow 100 120 420 300 QvSlow >/dev/null 2>&1 &
helpers+=($!)
wait_until 60 shown QvSlow || true
# Its first cell, (0, 0, 32), is on the screen.
python3 "$src/tests/e2e/xscreen.py" wait 104 124 0 0 32 2 30 >/dev/null || true
import -window root "$scratch/before.png"

qv_start
check "the main window opens" test -n "$qv_xid"
# Over the whole slow window, and a little beyond.
wine "$testwin" move "$main" "$main" 60 80 560 420 >/dev/null 2>&1 || true
covered() { [ "$(python3 "$src/tests/e2e/xscreen.py" pixel 104 124)" != "0 0 32" ] && [ "$(state rect)" = "60,80,620,500" ]; }
check "the main window covers the slow window" wait_until 30 covered

keys ctrl+F12
check "Ctrl+F12 captures the screen" wait_until 30 status_is "${geometry/x/ x } (96 dpi)"
check "the main window is back" test "$(state visible)" = 1
quick_save
check "the screen holds the slow window repainted and nothing of the main window ($(pixel_diff "$saved" "$scratch/before.png") pixels differ)" \
  test "$(pixel_diff "$saved" "$scratch/before.png")" = 0

# --- A region over the slow window, dragged on the overlay started from the toolbar.
overlay_up() { [ "$(inspect CaptureWindow - visible)" = 1 ]; }
captured() { [ "$(state capture)" = 1 ]; }
wait_until 30 covered || true
focus_main
read -r bx by < <(wine "$testwin" button "$main" "$main" 1111 | tr -d '\r') || true
xdotool mousemove "$bx" "$by" click 1
check "the region button shows the overlay" wait_until 30 overlay_up
xdotool mousemove 80 100; sleep 0.3
xdotool mousedown 1
wait_until 30 captured || true
xdotool mousemove 300 250; sleep 0.3
xdotool mousemove 579 459; sleep 0.5
xdotool mouseup 1
check "the region is captured" wait_until 30 status_is "500 x 360 (96 dpi)"
quick_save
convert "$scratch/before.png" -crop 500x360+80+100 +repage "$scratch/region.png"
check "the region holds the slow window repainted and nothing of the main window ($(pixel_diff "$saved" "$scratch/region.png") pixels differ)" \
  test "$(pixel_diff "$saved" "$scratch/region.png")" = 0

qv_stop
finish
