#!/usr/bin/env bash
# The text tool in the running program: T and a click place a text box, typed ASCII and
# Japanese (sent as the input method sends it) are drawn in the chosen colour inside the box
# and nowhere else; while typing, 'r' is a letter of the text and not the rectangle tool, and
# Ctrl+Z and Ctrl+Y are the typing's own, not the document's; the finished text is one step;
# a double click with the selection tool types in it again and a click outside ends that.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
view_origin() { local vr vb; IFS=, read -r vl vt vr vb < <(state view); }
# The bounding box "WxH+X+Y" of what is not white in the part W x H + X + Y of an image.
inked() { convert "$1" -alpha off -crop "$2" +repage -bordercolor white -border 1 -trim -format '%wx%h%X%Y' info: 2>/dev/null; }
# Pixels of exactly that colour (hex, e.g. 0070C0) in the part of an image.
count_colour() { convert "$1" -alpha off -crop "$2" +repage -depth 8 txt:- 2>/dev/null | grep -c "#$3" || true; }
view_post() { wine "$testwin" post "$main" "$main" "$1" "$2" "$3" 104 >/dev/null 2>&1; }

convert -size 240x140 xc:white "PNG24:$scratch/white.png"
qv_start
check "the main window opens" shown "$main"
drop_on_view "$scratch/white.png" || true
check "a white image opens by a drop" wait_until 30 status_is "240 x 140 (96 dpi)"
view_origin

# A rectangle first, a step of the document that an undo while typing must not take.
keys r
xdotool mousemove $((vl + 20)) $((vt + 100)) mousedown 1; sleep 0.3
xdotool mousemove $((vl + 120)) $((vt + 115)); sleep 0.3
xdotool mousemove $((vl + 220)) $((vt + 130)); sleep 0.3
xdotool mouseup 1; sleep 0.8

# Blue text at image (40, 20); the colour chosen with the text tool, so that it restyles
# nothing selected.
keys t
wine "$testwin" post "$main" "$main" 0x111 1434 0 >/dev/null 2>&1
sleep 0.3
xdotool mousemove $((vl + 40)) $((vt + 20)) click 1; sleep 0.5
xdotool type --delay 120 "Hi r"; sleep 0.3
xdotool key --delay 150 ctrl+z ctrl+y; sleep 0.3
# 日 as the input method's result, 本 as a character.
view_post 0x010F 0x65E5 0x800
view_post 0x0102 0x672C 0
sleep 0.5
screenshot editor-text
xdotool key Escape; sleep 0.5
quick_save
typed=$saved
box=$(inked "$typed" 240x90+0+0)
IFS='x+' read -r bw bh bx by <<<"${box:-0x0+0+0}"
# The border of 1 added for -trim shifts the offsets by one.
bx=$((bx - 1)); by=$((by - 1))
check "the text is inked below and right of the click, on one line of 24 pixels ($box)" \
  test "$bx" -ge 40 -a "$by" -ge 20 -a $((by + bh)) -le 56 -a "$bw" -gt 0
check "  as wide as 'Hi r' and two Japanese glyphs after it: neither 'r' nor Ctrl+Z and Ctrl+Y ended the typing (${bw} px)" \
  test "$bw" -ge 70 -a $((bx + bw)) -le 200
blue=$(count_colour "$typed" "${bw}x${bh}+${bx}+${by}" 0070C0)
check "  in the chosen blue ($blue solid pixels)" test "$blue" -gt 20
check "  with white all around it above the rectangle ($(inked "$typed" 240x90+0+0))" \
  test "$(count_colour "$typed" 240x18+0+0 FFFFFF)/$(count_colour "$typed" 38x90+0+0 FFFFFF)/$(count_colour "$typed" 240x34+0+56 FFFFFF)" = \
  "$((240 * 18))/$((38 * 90))/$((240 * 34))"
check "the rectangle drawn before is still there ($(rgb "$typed" 20 115))" \
  test "$(rgb "$typed" 20 115)" = 255,0,0

# The finished text is one step: after the clear that follows the quick save is undone,
# Ctrl+Z takes all of it away and leaves the rectangle; Ctrl+Y brings it back.
keys ctrl+z
keys ctrl+z
clipboard_png "$scratch/undone.png"
check "Ctrl+Z after the typing ended takes the whole text away ($(inked "$scratch/undone.png" 240x90+0+0))" \
  test "$(count_colour "$scratch/undone.png" 240x90+0+0 FFFFFF)" = $((240 * 90))
check "  and leaves the rectangle ($(rgb "$scratch/undone.png" 20 115))" test "$(rgb "$scratch/undone.png" 20 115)" = 255,0,0
keys ctrl+y
clipboard_png "$scratch/redone.png"
check "Ctrl+Y brings the text back as it was ($(pixel_diff "$scratch/redone.png" "$typed") pixels differ)" \
  test "$(pixel_diff "$scratch/redone.png" "$typed")" = 0

# A double click with the selection tool types in the text again; a click outside ends it.
keys v
xdotool mousemove $((vl + 50)) $((vt + 35)) click --repeat 2 --delay 80 1; sleep 0.5
xdotool key End; xdotool type --delay 120 "!!"; sleep 0.3
xdotool mousemove $((vl + 200)) $((vt + 70)) click 1; sleep 0.5
clipboard_png "$scratch/again.png"
again=$(inked "$scratch/again.png" 240x90+0+0)
IFS='x+' read -r aw ah ax ay <<<"${again:-0x0+0+0}"
check "a double click with V and typing add to the text's end ($box, then $again)" \
  test "$((ax - 1))" = "$bx" -a "$aw" -gt "$((bw + 4))"
keys ctrl+z
clipboard_png "$scratch/again-undone.png"
check "  and the click outside ended it as one step: Ctrl+Z gives the text before it" \
  test "$(pixel_diff "$scratch/again-undone.png" "$typed")" = 0

qv_stop
finish
