#!/usr/bin/env bash
# The interactive program, driven as a user would with xdotool: start and hand-over, the five
# capture kinds compared with the screen, delay and cancel, effects, zoom and units, the
# clipboard, the tray, dropped files, the About box. Screenshots for a reader go to
# build/screenshots/.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
# "yes" when the file starts with the PNG signature.
is_png() { [ "$(head -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d " \n")" = 89504e470d0a1a0a ] && echo yes; }

# --- The desktop: a known picture over the whole screen.
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
convert -size "$geometry" -seed 11 plasma:fractal -depth 8 "PNG24:$scratch/desk.png"
# An X window of the tests' own that takes no input: stray clicks and keys change nothing.
python3 "$src/tests/e2e/xdesk.py" "$scratch/desk.png" &
desk=$!
# Every window the test shows goes with it: later tests look for the top window.
helpers=()
trap 'kill "$desk" "$keeper" "${helpers[@]}" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
wait_until 30 xdotool search --onlyvisible --name '^xdesk$' || true
sleep 1

status_not() { [ "$(state status)" != "$1" ]; }
visible_is() { [ "$(state visible)" = "$1" ]; }
dialog_gone() { ! inspect "#32770" - >/dev/null 2>&1; }
# Pixel difference of the saved file and a part (WxH+X+Y) of the desktop picture.
against_desk() { convert "$scratch/desk.png" -crop "$1" +repage "PNG24:$scratch/expect.png"; pixel_diff "$saved" "$scratch/expect.png"; }

# --- Start.
check "no copy of the program runs yet" test -z "$(x_window "$main")"
qv_start
check "the main window opens" test -n "$qv_xid"
read -r dpi < <(state dpi) || true
IFS=, read -r wl wt wr wb < <(state workarea) || true
IFS=, read -r l t r b < <(state rect) || true
w=$(( dpi * 100 / 254 * 12 )); h=$(( dpi * 100 / 254 * 9 ))
check "12 x 9 cm at $dpi dpi in the bottom-right corner ($l,$t,$r,$b)" \
  test "$l,$t,$r,$b" = "$((wr - w)),$((wb - h)),$wr,$wb"
check "topmost" test $(( 16#$(state exstyle) & 8 )) -ne 0
check "Save As and Print disabled" test "$(state save)/$(state print)" = 0/0
check "status part 0 empty" status_is ""
qv
check "a second start exits 0" test "$rc" -eq 0
check "and leaves one main window" test "$(xdotool search --onlyvisible --name "^$main\$" | wc -l)" -eq 1

# --- Whole screen by Ctrl+F12: the main window is not in the image.
keys ctrl+F12
check "Ctrl+F12 captures the screen" wait_until 30 status_is "${geometry/x/ x } (96 dpi)"
check "the window is back" wait_until 30 visible_is 1
check "Save As and Print enabled" test "$(state save)/$(state print)" = 1/1
screenshot main-window-with-image "$(x_geometry "$main")"
quick_save
check "Ctrl+Q writes image0.png" test "$(basename "$saved")" = image0.png
check "the saved screen equals the desktop ($(against_desk "$geometry+0+0") pixels differ)" \
  test "$(against_desk "$geometry+0+0")" = 0
check "quick save empties the document" wait_until 10 status_is ""

# --- The top window by Ctrl+F11: its pixels, and its title as the Save As suggestion.
wine "$testwin" show 200 150 160 120 QvTop >/dev/null 2>&1 &
helpers+=($!)
wait_until 60 shown QvTop || true
sleep 1
import -window root -crop 160x120+200+150 +repage "$scratch/top.png"
keys ctrl+F11
check "Ctrl+F11 captures the top window" wait_until 30 status_is "160 x 120 (96 dpi)"
keys ctrl+s
check "Save As opens" wait_until 30 inspect "#32770" - visible
check "Save As suggests the window's title" bash -c 'wine "$1" texts "#32770" - | tr -d "\r" | grep -q " QvTop$"' _ "$testwin"
screenshot save-as
xdotool key Escape
wait_until 30 dialog_gone || true
quick_save
check "the saved top window is the window's pixels ($(pixel_diff "$saved" "$scratch/top.png") differ)" \
  test "$(pixel_diff "$saved" "$scratch/top.png")" = 0

# Drags from (x1, y1) to (x2, y2) with pauses: the overlay reads the pointer's position when
# it handles each button event.
captured() { [ "$(state capture)" = 1 ]; }
drag() {
  xdotool mousemove "$1" "$2"; sleep 0.3
  # The button counts where the pointer is when the program handles it: wait until it has.
  xdotool mousedown 1
  wait_until 30 captured || true
  xdotool mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )); sleep 0.3
  xdotool mousemove "$3" "$4"; sleep 1
}
# Starts a selection on the overlay with toolbar button $1; true once the overlay is up.
overlay_up() { [ "$(inspect CaptureWindow - visible)" = 1 ]; }
overlay_down() { ! overlay_up; }
start_selection() {
  local bx by
  focus_main
  read -r bx by < <(wine "$testwin" button "$main" "$main" "$1" | tr -d '\r') || true
  xdotool mousemove "$bx" "$by" click 1
  wait_until 30 overlay_up || true
  # The first start attaches the overlay's renderer, which takes a while.
  sleep 1
}

# The region (600, 100)-(800, 250) of the desk, as the document.
capture_region() {
  start_selection 1111
  drag 600 100 800 250
  xdotool mouseup 1
  wait_until 30 status_is "201 x 151 (96 dpi)" || true
}

# --- A region dragged on the overlay from the toolbar button.
start_selection 1111
check "the region button shows the overlay" overlay_up
drag 600 100 800 250
screenshot overlay-drag
xdotool mouseup 1
check "the region is captured" wait_until 30 status_is "201 x 151 (96 dpi)"
quick_save
check "the saved region equals the screen there ($(against_desk 201x151+600+100) differ)" \
  test "$(against_desk 201x151+600+100)" = 0

# --- Window mode: a click on the test window.
start_selection 1113
xdotool mousemove 250 200
sleep 1
xdotool mousemove 260 210 click 1
check "window mode captures the clicked window" wait_until 30 status_is "160 x 120 (96 dpi)"
quick_save
check "with the window's pixels ($(pixel_diff "$saved" "$scratch/top.png") differ)" \
  test "$(pixel_diff "$saved" "$scratch/top.png")" = 0

# --- Element mode: a click on a control inside a window.
wine "$testwin" nested 300 450 200 150 QvNest >/dev/null 2>&1 &
helpers+=($!)
wait_until 60 shown QvNest || true
sleep 1
import -window root -crop 80x50+330+470 +repage "$scratch/child.png"
start_selection 1114
xdotool mousemove 350 480
sleep 1
xdotool mousemove 360 490
sleep 2
xdotool click 1
check "element mode captures the nested control" wait_until 30 status_is "80 x 50 (96 dpi)"
quick_save
check "with the control's pixels ($(pixel_diff "$saved" "$scratch/child.png") differ)" \
  test "$(pixel_diff "$saved" "$scratch/child.png")" = 0

# --- The view's Ctrl+Shift drag copies exactly the selected pixels.
capture_region
focus_main
IFS=, read -r vl vt vr vb < <(state view) || true
xdotool keydown ctrl shift
drag $((vl + 10)) $((vt + 20)) $((vl + 60)) $((vt + 50))
screenshot view-selection "$(x_geometry "$main")"
xdotool mouseup 1
xdotool keyup ctrl shift
sleep 1
xclip -selection clipboard -t image/bmp -o >"$scratch/selection.bmp" 2>/dev/null || true
check "the selection on the clipboard is 51x31 ($(size "$scratch/selection.bmp"))" test "$(size "$scratch/selection.bmp")" = 51x31
convert "$scratch/desk.png" -crop 51x31+610+120 +repage "PNG24:$scratch/expect.png"
check "with exactly the selected pixels ($(pixel_diff "$scratch/selection.bmp" "$scratch/expect.png") differ)" \
  test "$(pixel_diff "$scratch/selection.bmp" "$scratch/expect.png")" = 0
xclip -selection clipboard -t image/png -o >"$scratch/selection.png" 2>/dev/null || true
check "and as a PNG of the same pixels ($(pixel_diff "$scratch/selection.png" "$scratch/expect.png") differ)" \
  test "$(is_png "$scratch/selection.png")$(pixel_diff "$scratch/selection.png" "$scratch/expect.png")" = yes0

# --- A click without a drag yields nothing: the previous image stays.
start_selection 1111
xdotool mousemove 600 100; sleep 0.3; xdotool click 1
check "a region capture of nothing ends with the window back" wait_until 30 visible_is 1
sleep 1
check "and keeps the image" status_is "201 x 151 (96 dpi)"

# --- Escape cancels: the window comes back, the image unchanged.
start_selection 1111
xdotool mousemove 600 100
xdotool key Escape
check "Escape ends the selection" wait_until 30 overlay_down
check "the image is unchanged" status_is "201 x 151 (96 dpi)"
wine "$testwin" close QvNest >/dev/null 2>&1

# --- Delay 2 s, then the top window: disabled with the wait cursor meanwhile.
keys alt+i r
check "clear empties the document" wait_until 10 status_is ""
xdotool mousemove $((l + 200)) $((t + 150))
sleep 0.5
idle_cursor=$(python3 "$src/tests/e2e/xcursor.py")
keys alt+i l Down Down Return
keys ctrl+F11
xdotool mousemove $((l + 200)) $((t + 150))
sleep 0.8
check "during the delay the window is disabled" test "$(state enabled)" = 0
wait_cursor=$(python3 "$src/tests/e2e/xcursor.py")
check "and shows another cursor ($idle_cursor, then $wait_cursor)" test "$wait_cursor" != "$idle_cursor"
check "still nothing captured after 1 s" status_is ""
check "after the delay the top window is captured" wait_until 30 status_is "160 x 120 (96 dpi)"
check "and the window is enabled again" test "$(state enabled)" = 1
keys alt+i l Return

# --- An effect from the menu changes the saved image as the effect does.
capture_region
keys alt+i e h
quick_save
convert "$scratch/desk.png" -crop 201x151+600+100 +repage -flop "PNG24:$scratch/flop.png"
check "horizontal flip from the menu ($(pixel_diff "$saved" "$scratch/flop.png") differ)" \
  test "$(pixel_diff "$saved" "$scratch/flop.png")" = 0

# --- Zoom 200 % doubles the quick-saved size.
capture_region
keys alt+i s Down Down Down Down Down Down Down Down Down Down Down Down Return
quick_save
check "at 200 % the saved image is 402x302 ($(size "$saved"))" test "$(size "$saved")" = 402x302
keys alt+i s Down Down Down Down Down Down Down Down Return

# --- A dropped file opens; in millimetres a 96-dpi 960 x 480 image reads 254.0 x 127.0 mm.
convert -size 960x480 -seed 5 plasma:fractal -depth 8 -units PixelsPerInch -density 96 "PNG24:$scratch/drop.png"
IFS=, read -r vl vt vr vb < <(state view) || true
drop_files $(( (vl + vr) / 2 )) $(( (vt + vb) / 2 )) "$scratch/drop.png" "$scratch/top.png"
check "a dropped file opens (the first of two)" wait_until 30 status_is "960 x 480 (96 dpi)"
keys alt+v u m
check "in millimetres: $(state status)" status_is "254.0 x 127.0 mm (96 dpi)"
keys alt+v u p
check "back in pixels" status_is "960 x 480 (96 dpi)"
printf 'not an image' >"$scratch/bad.png"
drop_files $(( (vl + vr) / 2 )) $(( (vt + vb) / 2 )) "$scratch/bad.png"
check "an undecodable dropped file shows the warning" wait_until 30 inspect "#32770" "$main" visible
screenshot undecodable-drop-warning
xdotool key Return
check "and keeps the image" wait_until 10 status_is "960 x 480 (96 dpi)"

# --- Copy to and paste from the X clipboard.
keys ctrl+c
xclip -selection clipboard -t image/bmp -o >"$scratch/copied.bmp" 2>/dev/null || true
check "Ctrl+C puts the image on the X clipboard ($(pixel_diff "$scratch/copied.bmp" "$scratch/drop.png") differ)" \
  test "$(pixel_diff "$scratch/copied.bmp" "$scratch/drop.png")" = 0
xclip -selection clipboard -t image/png -o >"$scratch/copied.png" 2>/dev/null || true
check "and as a PNG of the same pixels ($(pixel_diff "$scratch/copied.png" "$scratch/drop.png") differ)" \
  test "$(is_png "$scratch/copied.png")$(pixel_diff "$scratch/copied.png" "$scratch/drop.png")" = yes0
convert -size 120x90 -seed 9 plasma:fractal -depth 8 "BMP3:$scratch/paste.bmp"
xclip -selection clipboard -t image/bmp -i "$scratch/paste.bmp" >/dev/null 2>&1
keys ctrl+v
check "Ctrl+V pastes the X clipboard's image" wait_until 30 status_is "120 x 90 (96 dpi)"
printf 'text only' | xclip -selection clipboard >/dev/null 2>&1
keys alt+i
screenshot menu-image-paste-grayed
xdotool key Escape Escape
keys ctrl+v
sleep 1
check "Ctrl+V without a DIB on the clipboard leaves the image" status_is "120 x 90 (96 dpi)"
# A clipboard that another program holds: the error is shown, the image stays.
convert -size 64x48 -seed 4 plasma:fractal -depth 8 "BMP3:$scratch/other.bmp"
xclip -selection clipboard -t image/bmp -i "$scratch/other.bmp" >/dev/null 2>&1
wine "$testwin" holdclipboard 20000 "$(winepath -w "$scratch/held" 2>/dev/null)" >/dev/null 2>&1 &
holder=$!
wait_until 30 test -f "$scratch/held" || true
keys ctrl+v
check "a paste while another program holds the clipboard shows the warning" wait_until 30 inspect "#32770" "$main" visible
check "  which says the clipboard is in use" \
  bash -c 'wine "$1" texts "#32770" "$2" | grep -q "クリップボードを開けませんでした"' _ "$testwin" "$main"
screenshot clipboard-held-warning
xdotool key Return
check "and keeps the image" wait_until 10 status_is "120 x 90 (96 dpi)"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
quick_save
check "the pasted pixels ($(pixel_diff "$saved" "$scratch/paste.bmp") differ)" test "$(pixel_diff "$saved" "$scratch/paste.bmp")" = 0

# --- Quick save after a failed Save As, and a failing quick save: tests/e2e/quicksave_type.sh.
keys ctrl+s
wait_until 30 inspect "#32770" - visible || true
xdotool type --delay 50 "$(winepath -w "$work" 2>/dev/null)\\back.png"
xdotool key Return
wait_until 30 dialog_gone || true

# --- Each menu opened, for a reader.
for m in f i v h; do
  keys "alt+$m"
  screenshot "menu-$m"
  xdotool key Escape Escape
done

# --- Hide to tray and back with a double click; Ctrl+F12 while hidden brings it back.
tray_shown() { shown "Wine System Tray"; }
tray_gone() { ! tray_shown; }
focus_main
read -r bx by < <(wine "$testwin" button "$main" "$main" 1208 | tr -d '\r') || true
xdotool mousemove "$bx" "$by" click 1
check "the hide button hides the window" wait_until 30 visible_is 0
check "and shows the tray icon" wait_until 30 tray_shown
# The icon sits at the bottom left of the tray window, under the caption Wine may draw.
read -r tx ty < <(xdotool getwindowgeometry --shell "$(x_window "Wine System Tray")" |
  awk -F= '$1=="X"{x=$2} $1=="Y"{y=$2} $1=="HEIGHT"{h=$2} END {print x+10, y+h-14}') || true
# On a loaded machine two clicks can arrive as two single clicks; a user clicks again.
for _ in 1 2 3; do
  xdotool mousemove "$tx" "$ty" click --repeat 2 --delay 80 1
  wait_until 10 visible_is 1 && break
done
check "a double click on the tray icon shows it again" wait_until 30 visible_is 1
check "and removes the icon" wait_until 30 tray_gone
keys alt+v v
check "hidden again from the menu" wait_until 30 visible_is 0
wait_until 30 tray_shown || true
xdotool mousemove "$tx" "$ty" click 1
sleep 0.5
xdotool key ctrl+F12
check "Ctrl+F12 while hidden captures" wait_until 30 status_is "${geometry/x/ x } (96 dpi)"
check "and shows the window" wait_until 30 visible_is 1
check "and the tray icon is gone" wait_until 30 tray_gone

# --- The About box: first line, closing keys; a hot key while it is open does nothing.
about_up() { inspect "#32770" "バージョン情報" visible >/dev/null 2>&1; }
about_gone() { ! about_up; }
keys alt+h a
check "the About box opens" wait_until 30 about_up
check "its first line reads Quorvane ver.3.00" \
  bash -c 'wine "$1" texts "#32770" "バージョン情報" | tr -d "\r" | grep -qx "11001 Quorvane ver.3.00"' _ "$testwin"
screenshot about-box "$(x_geometry "バージョン情報")"
keys alt+i r
before=$(state status)
xdotool key ctrl+F12
sleep 2
check "Ctrl+F12 while it is open does nothing" bash -c '[ "$1" = "$2" ] && [ "$3" = 1 ]' _ "$(state status)" "$before" "$(state visible)"
xdotool key Return
check "Enter closes it" wait_until 30 about_gone
for how in Escape alt+F4 click "close box"; do
  keys alt+h a
  wait_until 30 about_up || true
  if [ "$how" = click ]; then
    IFS=, read -r al at ar ab < <(inspect "#32770" "バージョン情報" rect) || true
    xdotool mousemove $((al + 10)) $((ab - 10)) click 1
  elif [ "$how" = "close box" ]; then
    read -r cx cy < <(wine "$testwin" closebox "#32770" "バージョン情報" | tr -d '\r') || true
    xdotool mousemove "${cx:-0}" "${cy:-0}" click 1
  else
    xdotool key "$how"
  fi
  check "$how closes it" wait_until 30 about_gone
done

qv_stop
wine "$testwin" close QvTop >/dev/null 2>&1 || true

# --- No printer at all: the program starts, and printing warns with the image kept.
noprinter="$scratch/noprinter-prefix"
# Made as tools/run makes a prefix (the Japanese font mapping, the caption symbols, the window
# manager setting), so that its windows look as a user's do.
(export QV_WINEPREFIX=$noprinter CUPS_SERVER=/nonexistent/cups.sock; source "$src/tools/env.sh"; ensure_prefix)
(cd "$work" && WINEPREFIX=$noprinter CUPS_SERVER=/nonexistent/cups.sock exec wine "$exe" >/dev/null 2>&1) &
qv_pid=$!
export WINEPREFIX_SAVED=$WINEPREFIX
export WINEPREFIX=$noprinter
check "without a printer the main window opens" wait_until 180 shown "$main"
qv_xid=$(x_window "$main")
keys ctrl+F12
wait_until 30 status_is "${geometry/x/ x } (96 dpi)" || true
keys ctrl+p
check "printing without a printer shows the warning" wait_until 60 inspect "#32770" "$main" visible
check "  which says the printer is missing ($(box_text))" \
  test "$(box_text)" = "プリンターが見つからないか、使用できません。プリンターの設定を確かめてください。"
screenshot no-printer-warning
xdotool key Return
check "and keeps the image" wait_until 10 status_is "${geometry/x/ x } (96 dpi)"
qv_stop
wineserver -k 2>/dev/null || true
export WINEPREFIX=$WINEPREFIX_SAVED
# The last xclip still serves the clipboard: a new owner ends it.
printf 'done' | xclip -selection clipboard -loops 1 >/dev/null 2>&1 &
sleep 0.5
xclip -selection clipboard -o >/dev/null 2>&1 || true
finish
