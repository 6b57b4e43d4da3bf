#!/usr/bin/env bash
# 表示 → マウスポインター in the running program: a Ctrl+F12 capture with the pointer over a
# window of another Wine program, and over the desktop, carries the pointer where it was, and
# the saved image differs from the screen only there.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
convert -size "$geometry" -seed 13 plasma:fractal -depth 8 "PNG24:$scratch/desk.png"
python3 "$src/tests/e2e/xdesk.py" "$scratch/desk.png" &
desk=$!
wine "$testwin" show 100 100 320 240 QvPointer >/dev/null 2>&1 &
target=$!
trap 'kill "$desk" "$keeper" "$target" 2>/dev/null; qv_stop; rm -rf "$work" "$scratch"' EXIT
wait_until 30 xdotool search --onlyvisible --name '^xdesk$' || true
check "the pattern window shows" wait_until 60 shown QvPointer

qv_start
check "the main window opens" test -n "$qv_xid"
keys alt+v m
captured="${geometry/x/ x } (96 dpi)"

# pointer_capture X Y AREA: a Ctrl+F12 capture with the pointer at X Y, quick-saved; then the
# part AREA (WxH+X+Y, clear of the main window) of the saved image against the same part of
# the X screen, which never shows the pointer. Sets box to the differing pixels' bounding box
# in screen coordinates (empty when none differ) and count to their number.
pointer_capture() {
  local px=$1 py=$2 area=$3 ax ay
  focus_main
  xdotool mousemove "$px" "$py"
  sleep 0.3
  xdotool key ctrl+F12
  wait_until 30 status_is "$captured" || true
  import -window root -crop "$area" +repage "PNG24:$scratch/screen.png"
  quick_save
  convert "$saved" -alpha off -crop "$area" +repage "PNG24:$scratch/saved.png"
  count=$(pixel_diff "$scratch/saved.png" "$scratch/screen.png")
  compare -fuzz 0 "$scratch/saved.png" "$scratch/screen.png" -compose src -highlight-color white \
    -lowlight-color black "PNG24:$scratch/diff.png" 2>/dev/null || true
  box=""
  if [ "$count" != 0 ]; then
    # The trimmed geometry WxH+X+Y of the white pixels, counted in the bordered picture.
    IFS=+x read -r bw bh bx by <<<"$(convert "$scratch/diff.png" -bordercolor black -border 1 -format '%@' info:)"
    ax=${area#*+}; ay=${ax#*+}; ax=${ax%+*}
    box="$((ax + bx - 1)),$((ay + by - 1)),$((ax + bx - 1 + bw)),$((ay + by - 1 + bh))"
  fi
}
# near X Y: the differences lie within 48 pixels of the pointer at X Y, right and below it
# reaching further than left and above (a pointer's hot spot is near its top-left corner).
near() {
  local l t r b
  IFS=, read -r l t r b <<<"$box"
  [ -n "$box" ] && [ "$l" -ge $(($1 - 16)) ] && [ "$t" -ge $(($2 - 16)) ] && [ "$r" -le $(($1 + 48)) ] &&
    [ "$b" -le $(($2 + 48)) ] && [ "$l" -le $(($1 + 2)) ] && [ "$t" -le $(($2 + 2)) ]
}

# --- Over the window of another Wine program.
pointer_capture 260 200 "320x240+100+100"
check "over a Wine window: the saved image differs from the screen ($count pixels)" test "$count" -gt 20
check "  only near the pointer at 260,200 (differences in $box)" near 260 200
mkdir -p "$build/screenshots"
cp "$saved" "$build/screenshots/pointer-over-window.png"

# --- Over the desktop, which no Wine program owns.
pointer_capture 600 300 "400x300+450+150"
check "over the desktop: the saved image differs from the screen ($count pixels)" test "$count" -gt 20
check "  only near the pointer at 600,300 (differences in $box)" near 600 300

# --- With the option off again the capture is the screen alone.
keys alt+v m
pointer_capture 260 200 "320x240+100+100"
check "option off: the saved image equals the screen ($count pixels differ)" test "$count" = 0

qv_stop
finish
