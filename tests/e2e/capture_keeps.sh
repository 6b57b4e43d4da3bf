#!/usr/bin/env bash
# What a window-mode capture brings and keeps: the chosen window's title as the Save As
# suggestion, and the zoom chosen before it.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
helpers=()
trap 'kill "$keeper" "${helpers[@]}" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
dialog_gone() { ! inspect "#32770" - >/dev/null 2>&1; }
overlay_up() { [ "$(inspect CaptureWindow - visible)" = 1 ]; }

wine "$testwin" show 200 150 160 120 QvPicked >/dev/null 2>&1 &
helpers+=($!)
wait_until 60 shown QvPicked || true
qv_pid=0
qv_start

# 200 %, then window mode from the toolbar and a click on the test window.
keys alt+i s Down Down Down Down Down Down Down Down Down Down Down Down Return
focus_main
read -r bx by < <(wine "$testwin" button "$main" "$main" 1113 | tr -d '\r') || true
xdotool mousemove "$bx" "$by" click 1
wait_until 30 overlay_up || true
sleep 1
xdotool mousemove 250 200
sleep 1
xdotool mousemove 260 210 click 1
check "window mode captures the clicked window" wait_until 30 status_is "160 x 120 (96 dpi)"

keys ctrl+s
check "Save As opens" wait_until 30 inspect "#32770" - visible
check "and suggests the window's title" \
  bash -c 'wine "$1" texts "#32770" - | tr -d "\r" | grep -q " QvPicked$"' _ "$testwin"
xdotool key Escape
wait_until 30 dialog_gone || true

quick_save
check "the capture keeps the zoom chosen before it: 320x240 saved ($(size "$saved"))" test "$(size "$saved")" = 320x240

qv_stop
wine "$testwin" close QvPicked >/dev/null 2>&1 || true
finish
