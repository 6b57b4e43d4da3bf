#!/usr/bin/env bash
# A window whose program has stopped answering (its thread sleeps 20 s) in front: the top-window
# capture, a window-mode click on it and the quick capture /t each end within 5 s with what the
# screen shows, and the window's title becomes the Save As suggestion. Nothing in a capture may wait for that thread.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
convert -size "$geometry" -seed 5 plasma:fractal -depth 8 "PNG24:$scratch/desk.png"
python3 "$src/tests/e2e/xdesk.py" "$scratch/desk.png" &
desk=$!
helpers=()
trap 'kill "$desk" "$keeper" "${helpers[@]}" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
wait_until 30 xdotool search --onlyvisible --name '^xdesk$' || true

now() { date +%s.%N; }
# Seconds since $1, to a tenth.
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
# captured_within SECONDS: the status shows the window's capture, and it took at most SECONDS.
captured_within() { status_is "160 x 120 (96 dpi)" && awk -v t="$took" -v m="$1" 'BEGIN { exit !(t <= m) }'; }

qv_start
check "the main window opens" test -n "$qv_xid"

wine "$testwin" show 200 150 160 120 QvHung >/dev/null 2>&1 &
helpers+=($!)
wait_until 60 shown QvHung || true
# Its first cell, (0, 0, 32), is on the screen.
python3 "$src/tests/e2e/xscreen.py" wait 204 154 0 0 32 2 30 >/dev/null || true
import -window root -crop 160x120+200+150 +repage "$scratch/hung.png"

# The top-window button, clicked: a hot key would travel through the X focus, which Wine reads on
# the thread of the window that has it, and that may be the hung one.
button_at() { read -r bx by < <(wine "$testwin" button "$main" "$main" "$1" | tr -d '\r') || true; }

# --- The top-window capture with the hung window in front.
focus_main
button_at 1112
check "the window's thread is made to sleep 20 s" wine "$testwin" hang QvHung 20
xdotool mousemove "$bx" "$by"
start=$(now)
xdotool click 1
wait_until 30 status_is "160 x 120 (96 dpi)" || true
took=$(since "$start")
check "the top-window capture takes the hung window within 5 s (took $took s)" captured_within 5
check "the main window is back" test "$(state visible)" = 1
focus_main
button_at 1001
xdotool mousemove "$bx" "$by" click 1
check "Save As opens" wait_until 30 inspect "#32770" - visible
check "Save As suggests the hung window's title" \
  bash -c 'wine "$1" texts "#32770" - | tr -d "\r" | grep -q " QvHung$"' _ "$testwin"
xdotool key Escape
wait_until 30 bash -c '! wine "$1" inspect "#32770" - >/dev/null 2>&1' _ "$testwin" || true
quick_save
check "the image is what the screen showed ($(pixel_diff "$saved" "$scratch/hung.png") pixels differ)" \
  test "$(pixel_diff "$saved" "$scratch/hung.png")" = 0

# --- Window mode: a click on the hung window.
overlay_up() { [ "$(inspect CaptureWindow - visible)" = 1 ]; }
focus_main
button_at 1113
xdotool mousemove "$bx" "$by" click 1
wait_until 30 overlay_up || true
wine "$testwin" hang QvHung 20 || true
xdotool mousemove 250 200
sleep 0.5
xdotool mousemove 260 210
wait_until 10 bash -c 'python3 "$1" waitblue 199 200 0.1' _ "$src/tests/e2e/xscreen.py" || true
start=$(now)
xdotool click 1
wait_until 30 status_is "160 x 120 (96 dpi)" || true
took=$(since "$start")
check "a window-mode click on the hung window captures it within 5 s (took $took s)" captured_within 5
quick_save
check "with what the screen showed ($(pixel_diff "$saved" "$scratch/hung.png") pixels differ)" \
  test "$(pixel_diff "$saved" "$scratch/hung.png")" = 0

qv_stop

# --- The quick capture /t with the hung window in front.
check "the window's thread is made to sleep 20 s again" wine "$testwin" hang QvHung 20
start=$(now)
qv /t /s top.png
took=$(since "$start")
check "/t ends within 5 s with the window's thread asleep (took $took s, exit $rc)" \
  awk -v t="$took" -v rc="$rc" 'BEGIN { exit !(t <= 5 && rc == 0) }'
check "  with what the screen showed ($(pixel_diff "$work/top.png" "$scratch/hung.png") pixels differ)" \
  test "$(pixel_diff "$work/top.png" "$scratch/hung.png")" = 0
finish
