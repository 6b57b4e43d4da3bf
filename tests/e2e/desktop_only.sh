#!/usr/bin/env bash
# Only the desktop in front, as under Wine whenever the window in front is a Linux program's:
# Ctrl+F11 takes the whole screen and says so in the status bar, with no Save As suggestion;
# window mode frames nothing there and ignores a click, and still takes a Wine window.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
convert -size "$geometry" -seed 3 plasma:fractal -depth 8 "PNG24:$scratch/desk.png"
convert "$scratch/desk.png" -depth 8 "rgb:$scratch/desk.$geometry.rgb"
# An X window of the tests' own, which Wine sees only as the desktop.
python3 "$src/tests/e2e/xdesk.py" "$scratch/desk.png" &
desk=$!
helpers=()
trap 'kill "$desk" "$keeper" "${helpers[@]}" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
wait_until 30 xdotool search --onlyvisible --name '^xdesk$' || true
xscreen() { python3 "$src/tests/e2e/xscreen.py" "$@"; }
xscreen waitplain "$scratch/desk.$geometry.rgb" 300 300 30 || true

qv_start
check "the main window opens" test -n "$qv_xid"
notice="前面にキャプチャーできるウインドウがないため、画面全体をキャプチャーしました。"

# --- Ctrl+F11 with no Wine window in front.
keys ctrl+F11
check "Ctrl+F11 says in the status bar that it took the whole screen" wait_until 30 status_is "$notice"
check "the main window is back" wait_until 30 test "$(state visible)" = 1
keys ctrl+s
check "Save As opens" wait_until 30 inspect "#32770" - visible
wine "$testwin" texts "#32770" - 2>/dev/null | tr -d '\r' >"$scratch/saveas.txt" || true
# The file name box: the dialog's combo box 1148, or its edit 1152; no suggestion in it.
name_box() { awk '$1 == 1148 || $1 == 1152 {sub(/^[0-9]+ ?/, ""); print; exit}' "$scratch/saveas.txt"; }
check "Save As suggests no name (the box holds '$(name_box)')" \
  bash -c 'grep -qE "^(1148|1152)( |$)" "$1" && [ -z "$2" ]' _ "$scratch/saveas.txt" "$(name_box)"
xdotool key Escape
wait_until 30 bash -c '! wine "$1" inspect "#32770" - >/dev/null 2>&1' _ "$testwin" || true
quick_save
check "the image is the whole screen ($(pixel_diff "$saved" "$scratch/desk.png") pixels differ)" \
  test "$(pixel_diff "$saved" "$scratch/desk.png")" = 0

# --- Window mode over the desktop, then over a Wine window.
wine "$testwin" show 700 100 160 120 QvPick >/dev/null 2>&1 &
helpers+=($!)
wait_until 60 shown QvPick || true
xscreen wait 704 104 0 0 32 2 30 >/dev/null || true
import -window root -crop 160x120+700+100 +repage "$scratch/pick.png"
overlay_up() { [ "$(inspect CaptureWindow - visible)" = 1 ]; }
focus_main
read -r bx by < <(wine "$testwin" button "$main" "$main" 1113 | tr -d '\r') || true
xdotool mousemove "$bx" "$by" click 1
wait_until 30 overlay_up || true
xdotool mousemove 300 300; sleep 0.2; xdotool mousemove 310 310
check "over the desktop the screen stays veiled" xscreen waitveil "$scratch/desk.$geometry.rgb" 310 310 10
check "and no frame is drawn around the screen" xscreen waitveil "$scratch/desk.$geometry.rgb" 1 400 10
xdotool click 1
xdotool mousemove 760 160; sleep 0.2; xdotool mousemove 770 170
check "after a click there the overlay still frames a Wine window" xscreen waitblue 699 160 10
check "the overlay is still up" overlay_up
xdotool click 1
check "whose click captures it" wait_until 30 status_is "160 x 120 (96 dpi)"
quick_save
check "with its pixels ($(pixel_diff "$saved" "$scratch/pick.png") differ)" \
  test "$(pixel_diff "$saved" "$scratch/pick.png")" = 0

qv_stop
finish
