#!/usr/bin/env bash
# The edit menu's tools in the running program: a rectangle dragged in the view is in the
# quick save where it was drawn, undo and redo take it away and bring it back (read through
# the copied PNG), steps count 1, 2, 3 and close up after a delete, a mosaic hides what it
# covers, and a crop keeps exactly the dragged pixels.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
view_click() {
  local vl vt vr vb
  IFS=, read -r vl vt vr vb < <(state view) || return 1
  xdotool mousemove $((vl + $1)) $((vt + $2)) click 1; sleep 0.8
}

convert -size 240x140 xc:white "PNG24:$scratch/white.png"
qv_start
check "the main window opens" shown "$main"
drop_on_view "$scratch/white.png" || true
check "a white image opens by a drop" wait_until 30 status_is "240 x 140 (96 dpi)"

# --- The rectangle tool, chosen by its key in the view.
keys r
view_drag 60 30 160 90
clipboard_png "$scratch/drawn.png"
check "the copy holds a red outline on the left edge ($(rgb "$scratch/drawn.png" 60 60))" \
  test "$(rgb "$scratch/drawn.png" 60 60)" = 255,0,0
check "  across the stroke's 4 pixels ($(rgb "$scratch/drawn.png" 58 60) $(rgb "$scratch/drawn.png" 61 60))" \
  test "$(rgb "$scratch/drawn.png" 58 60)/$(rgb "$scratch/drawn.png" 61 60)" = 255,0,0/255,0,0
check "  with its inside and outside unchanged" \
  test "$(rgb "$scratch/drawn.png" 110 60)/$(rgb "$scratch/drawn.png" 10 10)/$(rgb "$scratch/drawn.png" 55 60)" = 255,255,255/255,255,255/255,255,255

keys ctrl+z
clipboard_png "$scratch/undone.png"
check "Ctrl+Z takes the rectangle away ($(rgb "$scratch/undone.png" 60 60))" test "$(rgb "$scratch/undone.png" 60 60)" = 255,255,255
keys ctrl+y
clipboard_png "$scratch/redone.png"
check "Ctrl+Y brings it back" test "$(rgb "$scratch/redone.png" 60 60)" = 255,0,0

# --- Steps: three clicks, then the second deleted with the selection tool.
keys n
view_click 200 30
view_click 200 75
view_click 200 115
clipboard_png "$scratch/steps.png"
check "three steps are drawn as red discs" \
  test "$(rgb "$scratch/steps.png" 200 16)/$(rgb "$scratch/steps.png" 200 61)/$(rgb "$scratch/steps.png" 200 101)" = 255,0,0/255,0,0/255,0,0
keys v
view_click 214 75
keys Delete
clipboard_png "$scratch/deleted.png"
check "the second step deleted leaves white there ($(rgb "$scratch/deleted.png" 200 61))" \
  test "$(rgb "$scratch/deleted.png" 200 61)" = 255,255,255
# The third, now 2, looks like the 2 that was deleted: the same digit pixels at its centre.
same_digit() {
  convert "$scratch/steps.png" -crop 24x24+188+63 +repage "$scratch/two-before.png"
  convert "$scratch/deleted.png" -crop 24x24+188+103 +repage "$scratch/two-after.png"
  [ "$(pixel_diff "$scratch/two-before.png" "$scratch/two-after.png")" = 0 ]
}
check "  and the last step is renumbered 2" same_digit

# --- A mosaic over text: two images that differ only under it save the same bytes.
mosaic_save() {  # mosaic_save IMAGE: the image opened, a mosaic dragged over its text, quick saved
  drop_on_view "$1" || true
  wait_until 30 status_is "240 x 140 (96 dpi)" || true
  keys m
  view_drag 20 40 200 80
  quick_save
}
for word in secret public; do
  convert -size 240x140 xc:white -fill black -font DejaVu-Sans -pointsize 24 -draw "text 30,70 '$word-1234'" \
    "PNG24:$scratch/$word.png"
done
mosaic_save "$scratch/secret.png"; first=$saved
mosaic_save "$scratch/public.png"; second=$saved
check "the texts differ under the mosaic ($(pixel_diff "$scratch/secret.png" "$scratch/public.png") pixels)" \
  test "$(pixel_diff "$scratch/secret.png" "$scratch/public.png")" != 0
check "  and their quick saves are the same bytes" cmp -s "$first" "$second"
check "  which are not the text left as it was" test "$(pixel_diff "$first" "$scratch/secret.png")" != 0
mosaic_colours=$(convert "$first" -crop 180x40+20+40 +repage -unique-colors -format '%w' info: 2>/dev/null || echo 0)
check "  with a mosaic of more than one colour ($mosaic_colours)" test "$mosaic_colours" -gt 1
drop_on_view "$scratch/white.png" || true
wait_until 30 status_is "240 x 140 (96 dpi)" || true
keys r
view_drag 60 30 160 90

# --- A crop keeps exactly the dragged pixels, shapes moved with it.
keys c
view_drag 40 20 180 100
keys Return
check "Enter crops to the dragged rectangle ($(state status))" wait_until 30 status_is "140 x 80 (96 dpi)"
quick_save
check "the quick save is 140 x 80 ($(size "$saved"))" test "$(size "$saved")" = 140x80
check "  with the outline moved with the crop ($(rgb "$saved" 20 40))" test "$(rgb "$saved" 20 40)" = 255,0,0
keys ctrl+z
check "Ctrl+Z after the quick save brings the cropped image back ($(state status))" \
  wait_until 30 status_is "140 x 80 (96 dpi)"
keys ctrl+z
check "  and once more the image before the crop" wait_until 30 status_is "240 x 140 (96 dpi)"
keys alt+e
sleep 1
screenshot editor-menu
xdotool key Escape Escape

qv_stop
finish
