#!/usr/bin/env bash
# The view's copies in the running program: a command posted by another process with a stray
# parameter copies the whole image and nothing else; the view's own copy request posted from
# outside copies nothing; a Ctrl+Shift click without a drag does nothing; a Ctrl+Shift drag on
# a large image at 200 % copies only the selection, zoomed.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
xclip_text() { xclip -selection clipboard -o 2>/dev/null; }
clipboard_bmp() { timeout 60 xclip -selection clipboard -t image/bmp -o >"$1" 2>/dev/null || true; }
# The zoom chosen from the size menu, as the menu lists it (100 % is the ninth entry).
zoom_menu() { keys alt+i s; local i; for i in $(seq "$1"); do xdotool key Down; done; xdotool key Return; sleep 0.5; }
# Ctrl+Shift held, the left button pressed at view point ($1, $2), moved to ($3, $4), released.
view_drag() {
  local vl vt vr vb
  IFS=, read -r vl vt vr vb < <(state view) || return 1
  focus_main
  xdotool mousemove $((vl + $1)) $((vt + $2)); sleep 0.3
  xdotool keydown ctrl shift; sleep 0.3
  xdotool mousedown 1
  wait_until 30 test "$(state capture)" = 1 || true
  if [ "$3,$4" != "$1,$2" ]; then
    xdotool mousemove $((vl + ($1 + $3) / 2)) $((vt + ($2 + $4) / 2)); sleep 0.3
    xdotool mousemove $((vl + $3)) $((vt + $4)); sleep 0.5
  fi
  xdotool mouseup 1; sleep 0.3
  xdotool keyup ctrl shift
  wait_until 30 test "$(state capture)" = 0 || true
}

convert -size 120x90 -seed 3 plasma:fractal -depth 8 "PNG24:$scratch/small.png"
qv_start
check "the main window opens" shown "$main"
drop_on_view "$scratch/small.png" || true
check "an image opens by a drop" wait_until 30 status_is "120 x 90 (96 dpi)"

# --- Another process posts the copy command with a parameter that is no address.
printf 'before' | xclip -selection clipboard >/dev/null 2>&1
wine "$testwin" post - "$main" 0x111 1161 0x10 >/dev/null 2>&1
sleep 2
check "a posted copy command with lParam 0x10 leaves the program answering ($(state status))" \
  status_is "120 x 90 (96 dpi)"
check "  with no crash report" test -z "$(x_window "Program Error")"
check "  and no warning" box_gone
clipboard_bmp "$scratch/posted.bmp"
check "it copies the whole image ($(pixel_diff "$scratch/posted.bmp" "$scratch/small.png") pixels differ)" \
  test "$(size "$scratch/posted.bmp")/$(pixel_diff "$scratch/posted.bmp" "$scratch/small.png")" = 120x90/0

# --- The view's own copy request, posted from outside, finds no selection waiting.
printf 'before' | xclip -selection clipboard >/dev/null 2>&1
wine "$testwin" post - "$main" 0x8070 0 0x10 >/dev/null 2>&1
sleep 2
check "the view's copy request from outside copies nothing" test "$(xclip_text)" = before
check "  and shows no warning" box_gone

# --- A Ctrl+Shift click without a drag selects nothing.
view_drag 30 30 30 30 || true
sleep 1
check "a Ctrl+Shift click shows no warning" box_gone
check "  and copies nothing" test "$(xclip_text)" = before
check "  and the program runs on" alive

# --- A selection of a large image at 200 % copies the selection alone.
# (A warning left by a step before is closed first.)
if box_up; then wine "$testwin" post "#32770" "$main" 0x111 1 0 >/dev/null 2>&1; wait_until 10 box_gone || true; fi
python3 - "$scratch/large.png" <<'EOF'
import struct, sys, zlib
side = 8192
# Pixel (x, y) is (x mod 256, y mod 256, (7x + 3y) mod 256): a row is one 256-pixel segment
# repeated, and there are 256 different rows.
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
rows = [b"\0" + bytes(v for x in range(256) for v in (x, k, (7 * x + 3 * k) % 256)) * (side // 256)
        for k in range(256)]
pack = zlib.compressobj(1)
body = [pack.compress(rows[y % 256]) for y in range(side)] + [pack.flush()]
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
    out.write(chunk(b"IDAT", b"".join(body)) + chunk(b"IEND", b""))
EOF
drop_on_view "$scratch/large.png" || true
check "an 8192 x 8192 image opens by a drop" wait_until 120 status_is "8192 x 8192 (96 dpi)"
zoom_menu 12
printf 'before' | xclip -selection clipboard >/dev/null 2>&1
# From view point (10, 20) to (60, 50) at 200 %: image pixels (5, 10) to (30, 25).
view_drag 10 20 60 50 || true
copy_ended() { [ "$(xclip_text)" != before ] || box_up; }
check "a selection copy of it at 200 % ends" wait_until 60 copy_ended
check "  and shows no warning ($(box_text))" box_gone
clipboard_bmp "$scratch/large-selection.bmp"
check "  and copies the selection zoomed: 52x32 ($(size "$scratch/large-selection.bmp"))" \
  test "$(size "$scratch/large-selection.bmp")" = 52x32
# A doubled pixel inside the copy has the colour of its source pixel, (15, 15), within the
# scaler's rounding.
near() {  # near FILE X Y R G B: the pixel within 3 of (R, G, B) in every channel
  local rgb r g b
  rgb=$(convert "$1" -alpha off -crop "1x1+$2+$3" +repage -depth 8 -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info: 2>/dev/null) || return 1
  read -r r g b <<<"$rgb"
  [ $(( (r - $4) * (r - $4) <= 9 && (g - $5) * (g - $5) <= 9 && (b - $6) * (b - $6) <= 9 )) = 1 ]
}
check "  with the selected pixels" near "$scratch/large-selection.bmp" 21 11 15 15 150

qv_stop
finish
