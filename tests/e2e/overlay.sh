#!/usr/bin/env bash
# The region selection overlay, started the way the main window starts it (qvoverlay.exe) and
# driven with real mouse and key input: the rectangles it hands back, and what the screen shows
# during a drag compared with the screen before the overlay appeared.
source "$(dirname "$0")/lib.bash"

host="$build/tests/e2e/qvoverlay.exe"
xscreen() { python3 "$src/tests/e2e/xscreen.py" "$@"; }
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
keep_wine_server

# A picture of known pixels over the whole screen, in an X window of its own.
convert -size "$geometry" -seed 11 plasma:fractal -depth 8 "PNG24:$scratch/picture.png"
display -geometry +0+0 -borderwidth 0 "$scratch/picture.png" >/dev/null 2>&1 &
picture=$!
hostpid=""
trap 'kill "$keeper" "$picture" $hostpid 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
for _ in $(seq 100); do xdotool search --pid "$picture" >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
import -window root "$scratch/before.png"
convert "$scratch/before.png" -depth 8 "rgb:$scratch/before.$geometry.rgb"

result="$scratch/result"
# start MODE [repeat]: the host's overlay is up and drawn (the veil shows at (20, 20)).
start() {
  rm -f "$result" "$result.ready"
  wine "$host" "$1" "$(winepath -w "$result")" ${2:-} >/dev/null 2>&1 &
  hostpid=$!
  for _ in $(seq 600); do [ -s "$result.ready" ] && break; sleep 0.1; done
  xscreen waitveil "$scratch/before.$geometry.rgb" 20 20 30 || true
}
# The line the host wrote for the ended selection (waits up to 30 s), then the host is gone.
ended() {
  for _ in $(seq 300); do [ -s "$result" ] && break; sleep 0.1; done
  # A host whose selection never ended is not left behind.
  for _ in $(seq 50); do kill -0 "$hostpid" 2>/dev/null || break; sleep 0.1; done
  kill "$hostpid" 2>/dev/null || true
  wait "$hostpid" 2>/dev/null || true
  head -n 1 "$result" 2>/dev/null || true
}
# Gives the overlay's X window the keyboard focus (there is no window manager to do it).
focus_overlay() {
  local w
  for w in $(xdotool search --pid "$hostpid" 2>/dev/null); do
    if [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}')" = "$geometry" ]; then
      xdotool windowfocus "$w" 2>/dev/null || true
    fi
  done
}
pause() { sleep 0.3; }

# --- A drag from (100, 100) to (50, 40).
start 0
check "the overlay draws through the $(head -n 1 "$result.ready" 2>/dev/null || echo none) path" test -s "$result.ready"
xdotool mousemove 100 100; pause
xdotool mousedown 1; pause

xdotool mousemove 75 70; pause
xdotool mousemove 50 40
xscreen waitblue 49 70 10 || true
import -window root "$scratch/during.png"
convert "$scratch/during.png" -depth 8 "rgb:$scratch/during.$geometry.rgb"
while read -r line; do
  check "during the drag: ${line#* - }" test "${line%% - *}" = "ok  "
done < <(xscreen overlay "$scratch/before.$geometry.rgb" "$scratch/during.$geometry.rgb" 50 40 101 101)
xdotool mouseup 1
got=$(ended)
check "a drag from (100, 100) to (50, 40) gives (50, 40, 101, 101), not cancelled (got '$got')" test "$got" = "0 50 40 101 101 none"

# --- A click without a drag: an empty rectangle, not cancelled.
start 0
xdotool mousemove 200 200; pause
xdotool click 1
got=$(ended)
check "a click without a drag ends with an empty rectangle (got '$got')" test "$got" = "0 200 200 200 200 none"

# --- The right button during a drag clears the rectangle; the overlay stays for a new drag.
start 0
xdotool mousemove 100 100; pause
xdotool mousedown 1; pause
xdotool mousemove 200 180; xscreen waitblue 200 140 10 || true
xdotool mousedown 3; xdotool mouseup 3
# The left button is let go as a user would before the next drag; that release ends nothing.
xdotool mouseup 1
check "the right button clears the rectangle: (150, 140) is veiled again" \
  xscreen waitveil "$scratch/before.$geometry.rgb" 150 140 10
check "the overlay is still up after the right button" test ! -s "$result"
xdotool mousemove 300 300; pause
xdotool mousedown 1; pause
xdotool mousemove 350 330; xscreen waitblue 350 315 10 || true
xdotool mouseup 1
got=$(ended)
check "a new drag after the reset gives (300, 300, 351, 331) (got '$got')" test "$got" = "0 300 300 351 331 none"

# --- Escape cancels, also during a drag, which then lets the mouse go.
start 0
xdotool mousemove 400 400; pause
xdotool mousedown 1; pause
xdotool mousemove 450 430; xscreen waitblue 451 415 10 || true
focus_overlay
xdotool key Escape
got=$(ended)
xdotool mouseup 1
check "Escape during a drag cancels and the mouse is let go (got '$got')" test "$got" = "1 400 400 451 431 none"

# --- Window mode: the frame window under the pointer, never the owner window.
start 1
xdotool mousemove 500 300
xscreen waitblue 299 350 10 || true
xdotool mousemove 850 550; pause
check "over the owner window nothing is chosen: the screen stays veiled" \
  xscreen waitveil "$scratch/before.$geometry.rgb" 1200 100 10
xdotool mousemove 500 300
xscreen waitblue 299 350 10 || true
xdotool click 1
got=$(ended)
check "window mode gives the frame window's rectangle (300, 200, 700, 500) (got '$got')" test "$got" = "0 300 200 700 500 frame"

# --- Element mode: the nested button's rectangle.
start 2
xdotool mousemove 380 280; pause
xdotool mousemove 390 290
xscreen waitblue 369 300 15 || true
xdotool click 1
got=$(ended)
check "element mode gives the nested button's rectangle (370, 270, 470, 330) (got '$got')" test "$got" = "0 370 270 470 330 frame"

finish
