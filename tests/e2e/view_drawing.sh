#!/usr/bin/env bash
# Shapes drawn in the running program's view: while three overlapping rectangles are dragged
# (one from its bottom right), the view redraws only what changed, and afterwards it shows what
# the image's copy holds, pixel for pixel: nothing of the positions the drags passed through is
# left behind. So it does with slanted and curved edges (an ellipse, an arrow, a line, a pen
# stroke and a marker), which a renderer with hard edges draws otherwise during the drags than
# the outputs have them, and still after an undo and a redo.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
clipboard_png() { rm -f "$1"; keys ctrl+c; sleep 0.5; timeout 60 xclip -selection clipboard -t image/png -o >"$1" 2>/dev/null || true; }
# The left button dragged in the view from point ($1, $2) through two points on the way to
# ($3, $4).
view_drag() {
  local vl vt vr vb
  IFS=, read -r vl vt vr vb < <(state view) || return 1
  xdotool mousemove $((vl + $1)) $((vt + $2)); sleep 0.3
  xdotool mousedown 1; sleep 0.3
  xdotool mousemove $((vl + $3 + 40)) $((vt + $4 + 30)); sleep 0.3
  xdotool mousemove $((vl + ($1 + $3) / 2)) $((vt + ($2 + $4) / 2)); sleep 0.3
  xdotool mousemove $((vl + $3)) $((vt + $4)); sleep 0.5
  xdotool mouseup 1; sleep 0.5
}
# The view's top-left 240 x 140 pixels as the screen shows them, into $1.
grab_view() {
  local vl vt vr vb
  IFS=, read -r vl vt vr vb < <(state view) || return 1
  import -window root -crop "240x140+$vl+$vt" +repage "PNG24:$1" 2>/dev/null
}
view_is() { grab_view "$scratch/view.png" && [ "$(pixel_diff "$scratch/view.png" "$1")" = 0 ]; }

convert -size 240x140 -seed 5 plasma:fractal -depth 8 "PNG24:$scratch/plasma.png"
qv_start
check "the main window opens" shown "$main"
drop_on_view "$scratch/plasma.png" || true
check "an image opens by a drop" wait_until 30 status_is "240 x 140 (96 dpi)"
check "  and the view shows it as it is" wait_until 30 view_is "$scratch/plasma.png"

keys r
view_drag 60 30 160 90
view_drag 100 50 200 120
view_drag 130 120 20 20
saved=$scratch/copied.png
clipboard_png "$saved"
check "the copy holds the shapes ($(pixel_diff "$saved" "$scratch/plasma.png") pixels differ from the image)" \
  test "$(pixel_diff "$saved" "$scratch/plasma.png")" -gt 500
wait_until 30 view_is "$saved" || true
check "the view shows what the copy holds ($(pixel_diff "$scratch/view.png" "$saved") pixels differ)" \
  test "$(pixel_diff "$scratch/view.png" "$saved")" = 0

boxes=$saved
keys o
view_drag 20 20 120 100
keys a
view_drag 30 120 200 40
keys l
view_drag 10 60 230 75
keys p
view_drag 50 20 150 130
keys h
view_drag 20 110 220 100
saved=$scratch/slanted.png
clipboard_png "$saved"
check "the copy holds the slanted shapes too ($(pixel_diff "$saved" "$boxes") pixels differ from the boxes' copy)" \
  test "$(pixel_diff "$saved" "$boxes")" -gt 1000
wait_until 30 view_is "$saved" || true
check "  and the view shows what the copy holds ($(pixel_diff "$scratch/view.png" "$saved") pixels differ)" \
  test "$(pixel_diff "$scratch/view.png" "$saved")" = 0

keys ctrl+z
undone=$scratch/undone.png
clipboard_png "$undone"
check "an undo takes the marker out of the copy ($(pixel_diff "$undone" "$saved") pixels differ)" \
  test "$(pixel_diff "$undone" "$saved")" -gt 500
wait_until 30 view_is "$undone" || true
check "  and the view shows what the copy holds ($(pixel_diff "$scratch/view.png" "$undone") pixels differ)" \
  test "$(pixel_diff "$scratch/view.png" "$undone")" = 0
keys ctrl+y
redone=$scratch/redone.png
clipboard_png "$redone"
check "a redo brings the marker back into the copy" test "$(pixel_diff "$redone" "$saved")" = 0
wait_until 30 view_is "$redone" || true
check "  and the view shows what the copy holds ($(pixel_diff "$scratch/view.png" "$redone") pixels differ)" \
  test "$(pixel_diff "$scratch/view.png" "$redone")" = 0

for _ in 1 2 3 4 5 6 7 8; do keys ctrl+z; done
check "after eight undos the view shows the image alone again" wait_until 30 view_is "$scratch/plasma.png"

qv_stop
finish
