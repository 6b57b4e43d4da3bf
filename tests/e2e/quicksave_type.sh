#!/usr/bin/env bash
# Quick save takes up a type only from a Save As that wrote its file: after a Save As to .wdp
# fails (no HD Photo encoder here) quick save still writes PNG; after one to .jpg it writes
# JPEG. A type that cannot be written is saved as PNG with a word in the status bar, and a quick
# save that fails (its folder gone) shows the warning and keeps the image.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
magic() { od -An -tx1 -N4 "$1" 2>/dev/null | tr -d ' \n'; }
is_jpeg() { [ "$(magic "$1")" = ffd8ffe0 ]; }
dialog_gone() { ! inspect "#32770" - >/dev/null 2>&1; }

geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
convert -size "$geometry" -seed 5 plasma:fractal -depth 8 "PNG24:$scratch/desk.png"
python3 "$src/tests/e2e/xdesk.py" "$scratch/desk.png" &
desk=$!
trap 'kill "$desk" "$keeper" 2>/dev/null; qv_stop; rm -rf "$work" "$scratch"' EXIT
wait_until 30 xdotool search --onlyvisible --name '^xdesk$' || true

captured="${geometry/x/ x } (96 dpi)"
capture() { keys ctrl+F12; wait_until 30 status_is "$captured"; }
# save_as NAME: Save As into $work under NAME; true when the file dialog took the name.
save_as() {
  keys ctrl+s
  wait_until 30 inspect "#32770" - visible || return 1
  xdotool type --delay 50 "$(winepath -w "$work" 2>/dev/null)\\$1"
  xdotool key Return
}

qv_start
check "the main window opens" test -n "$qv_xid"

# --- A Save As to .wdp that fails: its warning, and quick save goes on writing PNG.
capture
save_as photo.wdp
if wait_until 20 box_up; then
  xdotool key Return
  wait_until 10 dialog_gone || true
  check "the failed Save As keeps the image" wait_until 10 status_is "$captured"
  quick_save
  check "then Ctrl+Q shows no warning" box_gone
  check "and writes image0.png ($(basename "$saved"))" test "$(basename "$saved")" = image0.png
  check "  as PNG ($(magic "$saved"))" test "$(magic "$saved")" = 89504e47
  check "  holding the screen ($(pixel_diff "$saved" "$scratch/desk.png") pixels differ)" \
    test "$(pixel_diff "$saved" "$scratch/desk.png")" = 0
  check "  and no .wdp file is left" bash -c '! ls "$1"/*.wdp >/dev/null 2>&1' _ "$work"
  check "  and the image is emptied" wait_until 10 status_is ""
else
  echo "skip - this system writes HD Photo: the Save As to .wdp did not fail"
  wait_until 10 dialog_gone || true
fi

# --- A Save As that writes its file: quick save takes up its type.
capture
save_as shot.jpg
check "Save As writes shot.jpg" wait_until 30 is_jpeg "$work/shot.jpg"
capture
keys ctrl+q
check "then Ctrl+Q writes image0.jpg as JPEG" wait_until 30 is_jpeg "$work/image0.jpg"

# --- A quick save that fails: the working folder is gone. The warning shows, the image stays.
capture
mkdir -p "$scratch/kept"
mv "$work"/* "$scratch/kept/"
rmdir "$work"
keys ctrl+q
check "a quick save into a folder that is gone shows the warning" wait_until 30 box_up
check "  which says why ('$(box_text)')" test -n "$(box_text)"
xdotool key Return
check "  and keeps the image" wait_until 10 status_is "$captured"
mkdir "$work"
keys ctrl+q
check "with the folder back, Ctrl+Q writes image0.jpg" wait_until 30 is_jpeg "$work/image0.jpg"

qv_stop
finish
