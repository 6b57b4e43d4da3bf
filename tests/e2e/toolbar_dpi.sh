#!/usr/bin/env bash
# The toolbar's images follow the screen's DPI: at 96 DPI the 32-pixel images, in a prefix at
# 144 DPI the ones drawn at 48 pixels (the buttons' size read from outside), with a screenshot
# of the main window there for a reader. Wine takes the system DPI from LogPixels under
# HKCU\Control Panel\Desktop; the 144 DPI prefix is a fresh one of this test's own.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

qv_pid=0
# button_height_between LOW HIGH: the toolbar's buttons are more than LOW and less than HIGH
# pixels high (an image and its padding).
button_height_between() {
  local h
  h=$(state toolbarbutton | cut -dx -f2)
  [ -n "$h" ] && [ "$h" -gt "$1" ] && [ "$h" -lt "$2" ]
}

keep_wine_server
qv_start
check "at 96 DPI the toolbar's buttons hold 32-pixel images ($(state toolbarbutton))" button_height_between 32 48
qv_stop
kill "$keeper" 2>/dev/null || true

p144="$scratch/prefix-144"
(
  export QV_WINEPREFIX=$p144
  # shellcheck source=/dev/null
  source "$src/tools/env.sh"
  ensure_prefix
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
  wineserver -w
) >/dev/null 2>&1 || true
export WINEPREFIX=$p144
trap 'qv_stop 2>/dev/null; kill "$keeper" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
keep_wine_server

qv_start
check "the main window opens at 144 DPI (dpi $(state dpi))" bash -c '[ -n "$1" ] && [ "$2" = 144 ]' _ "$qv_xid" "$(state dpi)"
check "at 144 DPI the toolbar's buttons hold 48-pixel images ($(state toolbarbutton))" button_height_between 48 64
screenshot toolbar-144dpi "$(x_geometry "$main")"
qv_stop
finish
