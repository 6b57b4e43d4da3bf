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
# The left button dragged in the view from point ($1, $2) past ($3, $4) and back through the
# middle to it, so that the drawing shrinks as well as grows on the way.
view_drag_past() {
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
# Checks, as $1, that the view comes to show exactly the pixels of $2.
view_holds() {
  wait_until 30 view_is "$2" || true
  check "$1 ($(pixel_diff "$scratch/view.png" "$2") pixels differ)" test "$(pixel_diff "$scratch/view.png" "$2")" = 0
}

convert -size 240x140 -seed 5 plasma:fractal -depth 8 "PNG24:$scratch/plasma.png"
qv_start
check "the main window opens" shown "$main"
drop_on_view "$scratch/plasma.png" || true
check "an image opens by a drop" wait_until 30 status_is "240 x 140 (96 dpi)"
check "  and the view shows it as it is" wait_until 30 view_is "$scratch/plasma.png"

keys r
view_drag_past 60 30 160 90
view_drag_past 100 50 200 120
view_drag_past 130 120 20 20
saved=$scratch/copied.png
clipboard_png "$saved"
check "the copy holds the shapes ($(pixel_diff "$saved" "$scratch/plasma.png") pixels differ from the image)" \
  test "$(pixel_diff "$saved" "$scratch/plasma.png")" -gt 500
view_holds "the view shows what the copy holds" "$saved"

boxes=$saved
keys o
view_drag_past 20 20 120 100
keys a
view_drag_past 30 120 200 40
keys l
view_drag_past 10 60 230 75
keys p
view_drag_past 50 20 150 130
keys h
view_drag_past 20 110 220 100
saved=$scratch/slanted.png
clipboard_png "$saved"
check "the copy holds the slanted shapes too ($(pixel_diff "$saved" "$boxes") pixels differ from the boxes' copy)" \
  test "$(pixel_diff "$saved" "$boxes")" -gt 1000
view_holds "  and the view shows what the copy holds" "$saved"

keys ctrl+z
undone=$scratch/undone.png
clipboard_png "$undone"
check "an undo takes the marker out of the copy ($(pixel_diff "$undone" "$saved") pixels differ)" \
  test "$(pixel_diff "$undone" "$saved")" -gt 500
view_holds "  and the view shows what the copy holds" "$undone"
keys ctrl+y
redone=$scratch/redone.png
clipboard_png "$redone"
check "a redo brings the marker back into the copy" test "$(pixel_diff "$redone" "$saved")" = 0
view_holds "  and the view shows what the copy holds" "$redone"

for _ in 1 2 3 4 5 6 7 8; do keys ctrl+z; done
check "after eight undos the view shows the image alone again" wait_until 30 view_is "$scratch/plasma.png"

qv_stop
finish
