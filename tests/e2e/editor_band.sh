#!/usr/bin/env bash
# The edit tools' band in the running program: a click on a band button chooses its tool (the
# edit menu's mark follows, and a drag then draws that tool's shape, seen in the quick save), a
# tool chosen by its key presses its button, the band hides and shows with the toolbar, and the
# middle button pans the view with a drawing tool chosen, drawing nothing.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
probe=$(winepath -w "$build/tests/e2e/qvprobe.dll" 2>/dev/null)
# The command of the tool the edit menu marks when it opens, read inside the program.
menu_tool() { timeout 60 wine "$testwin" probe "$main" "$probe" QvProbeMenuTool 2>/dev/null | tr -d '\r'; }
band_shown() { [ "$(state toolbandvisible)" = "$1" ]; }
# The view's scroll position "x,y", read inside the program.
scroll() {
  local v
  v=$(timeout 60 wine "$testwin" probe "$main" "$probe" QvProbeViewScroll 2>/dev/null | tr -d '\r') || return 1
  echo "$((v & 0xFFFF)),$((v >> 16))"
}
tool_is() { [ "$(state tool)" = "$1" ] && [ "$(menu_tool)" = "$1" ]; }
band_click() {
  local x y
  read -r x y < <(wine "$testwin" button "$main" "$main" "$1" 2>/dev/null | tr -d '\r') || return 1
  xdotool mousemove "$x" "$y" click 1; sleep 0.5
}

convert -size 240x140 xc:white "PNG24:$scratch/white.png"
convert -size 1600x1200 xc:white "PNG24:$scratch/large.png"
qv_start
check "the main window opens with the band's select button pressed ($(state tool), menu $(menu_tool))" tool_is 1410
drop_on_view "$scratch/white.png" || true
check "a white image opens by a drop" wait_until 30 status_is "240 x 140 (96 dpi)"

# --- A click on the ellipse button, then a drag: an ellipse, not the rectangle of the box.
band_click 1412
check "a click on the ellipse button presses it and the menu marks it ($(state tool), menu $(menu_tool))" \
  wait_until 10 tool_is 1412
view_drag 60 30 160 90
quick_save
check "the quick save holds the ellipse's left edge ($(rgb "$saved" 60 60))" test "$(rgb "$saved" 60 60)" = 255,0,0
check "  and not the corners of its box nor its inside ($(rgb "$saved" 61 31) $(rgb "$saved" 110 60))" \
  test "$(rgb "$saved" 61 31)/$(rgb "$saved" 110 60)" = 255,255,255/255,255,255

# --- A key chooses the tool: the band's button follows.
drop_on_view "$scratch/white.png" || true
wait_until 30 status_is "240 x 140 (96 dpi)" || true
keys r
check "the key R presses the rectangle button and the menu marks it ($(state tool), menu $(menu_tool))" \
  wait_until 10 tool_is 1411

# --- The band hides and shows with the toolbar.
keys alt+v t
check "表示 → ツールバー hides the band" wait_until 10 band_shown 0
keys alt+v t
check "  and shows it again" wait_until 10 band_shown 1

# --- The middle button pans with the rectangle tool chosen, and draws nothing.
drop_on_view "$scratch/large.png" || true
check "a large image opens by a drop" wait_until 30 status_is "1600 x 1200 (96 dpi)"
check "  shown from its top-left corner ($(scroll))" test "$(scroll)" = 0,0
view_drag 150 120 50 40 2
check "a middle-button drag of (-100, -80) scrolls the view by (100, 80) ($(scroll))" test "$(scroll)" = 100,80
check "  with the rectangle tool still chosen ($(state tool))" test "$(state tool)" = 1411
quick_save
check "  and the quick save is still all white ($(identify -format '%k' "$saved" 2>/dev/null) colours)" \
  test "$(identify -format '%k' "$saved" 2>/dev/null)" = 1

qv_stop
finish
