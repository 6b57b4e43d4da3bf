#!/usr/bin/env bash
# Redaction of a real capture: a text typed into a window is captured (the top window), a
# mosaic dragged over it in the view, and the quick save is the same, pixel for pixel, for a
# different text typed there; a crop of the capture keeps exactly the dragged pixels.
# The mosaic over the text is also kept as a screenshot for the README.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server

# The window the text is typed into, at the screen's top left, away from the main window.
win=QvTyping
wine "$testwin" typing 20 20 320 100 "$win" >/dev/null 2>&1 &
typing=$!
trap 'kill "$keeper" "$typing" 2>/dev/null; qv_stop; rm -rf "$work" "$scratch"' EXIT
typed_is() { [ "$(wine "$testwin" texts QvTestPattern "$win" 2>/dev/null | tr -d '\r' | sed -n 's/^1 //p')" = "$1" ]; }
qv_start
check "the main window and the typing window open" wait_until 60 shown "$win"

# type_text TEXT: the window's text replaced by TEXT, typed on the keyboard after a click has
# made the window the active one.
type_text() {
  xdotool mousemove 330 110 click 1; sleep 0.3
  xdotool key --delay 30 --repeat 20 BackSpace
  wait_until 30 typed_is "" || return 1
  xdotool type --delay 60 "$1"
  wait_until 30 typed_is "$1"
}
captured="320 x 100 (96 dpi)"
# round TEXT: TEXT typed and the window captured by Ctrl+F11; sets plain to the quick save of
# the capture as it is. Ctrl+Z brings the capture back after that save.
round() {
  check "\"$1\" is typed into the window" type_text "$1"
  keys ctrl+F11
  check "  Ctrl+F11 captures the window ($(state status))" wait_until 30 status_is "$captured"
  quick_save; plain=$saved
  keys ctrl+z
  wait_until 30 status_is "$captured" || true
}
# The mosaic from (6, 40) to (314, 84) of the image: over the typed text, not the label.
mosaic() {
  keys m
  view_drag 6 40 314 84
}

round 'hunter2&Tr0ub4dor'
first_plain=$plain
mosaic
screenshot mosaic-over-text "$(x_geometry "$main")"
quick_save; first=$saved

round 'correct horse'
second_plain=$plain
# A crop of this capture: Enter keeps the dragged rectangle, which is then saved.
keys c
view_drag 20 10 220 90
keys Return
check "Enter crops the capture to 200 x 80 ($(state status))" wait_until 30 status_is "200 x 80 (96 dpi)"
quick_save; cropped=$saved
convert "$second_plain" -crop 200x80+20+10 +repage "PNG24:$scratch/expected-crop.png"
check "  whose quick save is exactly those pixels of the capture ($(size "$cropped"), $(pixel_diff "$cropped" "$scratch/expected-crop.png") differ)" \
  test "$(size "$cropped"),$(pixel_diff "$cropped" "$scratch/expected-crop.png")" = 200x80,0
keys ctrl+z
wait_until 30 status_is "200 x 80 (96 dpi)" || true
keys ctrl+z
check "  and Ctrl+Z brings the whole capture back ($(state status))" wait_until 30 status_is "$captured"
mosaic
quick_save; second=$saved

# What the captures hold: the two texts differ, only under the mosaic's rectangle.
outside() { convert "$1" -fill black -draw 'rectangle 5,39 314,84' "PNG24:$2"; }
outside "$first_plain" "$scratch/first-outside.png"
outside "$second_plain" "$scratch/second-outside.png"
check "the two captures differ ($(pixel_diff "$first_plain" "$second_plain") pixels)" \
  test "$(pixel_diff "$first_plain" "$second_plain")" -gt 100
check "  only under the mosaic ($(pixel_diff "$scratch/first-outside.png" "$scratch/second-outside.png") pixels outside)" \
  test "$(pixel_diff "$scratch/first-outside.png" "$scratch/second-outside.png")" = 0
check "their quick saves with the mosaic are the same pixels ($(pixel_diff "$first" "$second") differ)" \
  test "$(size "$first"),$(pixel_diff "$first" "$second")" = 320x100,0
check "  and the same bytes" cmp -s "$first" "$second"
outside "$first" "$scratch/first-masked.png"
check "  which keep the capture outside the mosaic ($(pixel_diff "$scratch/first-masked.png" "$scratch/first-outside.png") differ)" \
  test "$(pixel_diff "$scratch/first-masked.png" "$scratch/first-outside.png")" = 0
colours=$(convert "$first" -crop 308x44+6+40 +repage -unique-colors -format '%w' info: 2>/dev/null || echo 0)
check "  with a mosaic of more than one colour ($colours)" test "$colours" -gt 1

qv_stop
# The program's processes end a moment after its window (the decode worker last): the next
# script must not find them.
qv_gone() {
  local p
  for p in $(pgrep -f 'quorvane\.exe' || true); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 1
  done
  return 0
}
check "the program and its decode worker have ended" wait_until 60 qv_gone
finish
