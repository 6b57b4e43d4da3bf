#!/usr/bin/env bash
# What may happen to the document while a dialog or box of the program is up, or a delayed
# capture waits: one row per case, each on a freshly started program. A dropped file, a delay's
# timer or a hot key must neither replace the image that Save As or Print is working on nor
# reach the window under its dialog; a capture held by a dialog runs once the dialog is closed.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
qv_pid=0
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
screen_status="${geometry/x/ x } (96 dpi)"
convert -size 960x480 -seed 5 plasma:fractal -depth 8 -units PixelsPerInch -density 96 "PNG24:$scratch/drop.png"
# An image of a shape no other print of the tests has.
convert -size 400x600 -seed 6 plasma:fractal -depth 8 -units PixelsPerInch -density 96 "PNG24:$scratch/tall.png"
helpers=()
trap 'kill "$keeper" "${helpers[@]}" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT

dialog_up() { [ "$(inspect "#32770" - visible)" = 1 ]; }
dialog_gone() { ! inspect "#32770" - >/dev/null 2>&1; }
enabled_is() { [ "$(state enabled)" = "$1" ]; }
# WM_COMMAND id posted to the main window from another program.
post_command() { wine "$testwin" post "$main" "$main" 0x111 "$1" 0 >/dev/null 2>&1; }
# The delay submenu's entry for 2 seconds.
delay_2s() { keys alt+i l Down Down Return; }

# Drops FILE on a point of the main window that no dialog covers (XDND takes the deepest window
# at the point); false when there is none or the drop was not taken.
drop_beside_dialog() {
  local l t r b dl dt dr db x y
  IFS=, read -r l t r b < <(state rect) || return 1
  IFS=, read -r dl dt dr db < <(inspect "#32770" - rect) || { dl=0 dt=0 dr=0 db=0; }
  for x in $((l + 15)) $(( (l + r) / 2 )) $((r - 15)); do
    for y in $((b - 30)) $(( (t + b) / 2 )) $((t + 60)); do
      if [ "$x" -lt "$dl" ] || [ "$x" -ge "$dr" ] || [ "$y" -lt "$dt" ] || [ "$y" -ge "$db" ]; then
        drop_files "$x" "$y" "$1" 2>>"$scratch/drop.err"
        return
      fi
    done
  done
  echo "# no point of the main window ($l,$t,$r,$b) lies beside the dialog ($dl,$dt,$dr,$db)" >&2
  return 1
}

# Types a path into the open Save As dialog and confirms it.
save_as_type() {
  xdotool type --delay 50 "$(winepath -w "$1" 2>/dev/null)"
  xdotool key Return
  wait_until 30 dialog_gone || true
}

# Ends the program; one that does not end by its menu (a dialog left up by a failing row) is
# ended by force, so that the next row starts a program of its own.
stop_program() {
  qv_stop
  if ! wait_until 30 test -z "$(x_window "$main")"; then
    echo "# the program did not end by its menu: ending it"
    timeout 60 wine taskkill /f /im quorvane.exe >/dev/null 2>&1 || true
    wait_until 30 test -z "$(x_window "$main")" || true
  fi
}

# A fresh program with the whole screen as its image (no delay).
start_with_screen() {
  stop_program
  qv_start
  keys ctrl+F12
  wait_until 30 status_is "$screen_status" || echo "# the first capture did not come ($(state status))"
}

# --- Row 1: a file dropped on the window while Save As is open.
start_with_screen
keys ctrl+s
wait_until 30 dialog_up || true
check "drop during Save As: the drop reaches the window" drop_beside_dialog "$scratch/drop.png"
sleep 2
check "drop during Save As: the image stays" status_is "$screen_status"
save_as_type "$work/row1.png"
check "drop during Save As: the file holds the shown image ($(size "$work/row1.png"))" \
  wait_until 20 test "$(size "$work/row1.png")" = "$geometry"
check "drop during Save As: the image is still there afterwards" status_is "$screen_status"

# --- Row 2: a delayed capture whose timer fires while Save As is open.
wine "$testwin" show 200 150 160 120 QvTop >/dev/null 2>&1 &
helpers+=($!)
wait_until 60 shown QvTop || true
start_with_screen
delay_2s
keys ctrl+F11
check "delay during Save As: the capture waits" wait_until 5 enabled_is 0
post_command 1001
wait_until 30 dialog_up || true
sleep 3
check "delay during Save As: the timer has not taken the image" status_is "$screen_status"
check "delay during Save As: the window stays disabled under the dialog" enabled_is 0
check "delay during Save As: the dialog is still up" dialog_up
save_as_type "$work/row2.png"
check "delay during Save As: the file holds the shown image ($(size "$work/row2.png"))" \
  wait_until 20 test "$(size "$work/row2.png")" = "$geometry"
check "delay during Save As: once the dialog is closed the capture runs" wait_until 30 status_is "160 x 120 (96 dpi)"
check "delay during Save As: and the window is enabled again" wait_until 10 enabled_is 1
wine "$testwin" close QvTop >/dev/null 2>&1 || true

# --- Row 3: a file dropped on the window while the print dialog is open.
start_with_screen
# The print dialog is centred on the window: a large window leaves room beside it for the drop.
wine "$testwin" move "$main" "$main" 40 40 1100 700 >/dev/null 2>&1 || true
drop_on_view "$scratch/tall.png" || true
wait_until 30 status_is "400 x 600 (96 dpi)" || echo "# the tall image did not open ($(state status))"
touch "$scratch/print-start"
sleep 1  # file times have one-second steps
keys ctrl+p
wait_until 30 dialog_up || true
check "drop during printing: the drop reaches the window" drop_beside_dialog "$scratch/drop.png"
sleep 2
check "drop during printing: the image stays" status_is "400 x 600 (96 dpi)"
# The drop may have taken the X focus: a click on the dialog's caption gives it back.
IFS=, read -r dl dt dr db < <(inspect "#32770" - rect) || true
xdotool mousemove $(( ${dl:-0} + 40 )) $(( ${dt:-0} + 8 )) click 1
sleep 0.5
xdotool key Return
check "drop during printing: the dialog closes" wait_until 30 dialog_gone
# The printed image's height to width, from the page's one image placement.
aspect() {
  mutool trace "$1" 2>/dev/null | sed -n 's/.*<fill_image.* transform="\([^ ]*\) [^ ]* [^ ]* \([^ ]*\) .*/\1 \2/p' |
    head -1 | awk '$1 != 0 {printf "%.3f\n", ($2 < 0 ? -$2 : $2) / ($1 < 0 ? -$1 : $1)}'
}
# Other programs may print jobs of the same name meanwhile: ours is the page of the tall image
# (1.500), or of the dropped one (0.500).
printed=""
for _ in $(seq 180); do
  mapfile -t dirs < <(pdf_dirs)
  for f in $(find "${dirs[@]}" -maxdepth 1 -name "$main*.pdf" -newer "$scratch/print-start" 2>/dev/null); do
    [ "$(pdfinfo "$f" 2>/dev/null | awk -F': *' '$1 == "Title" {print $2}')" = "$main" ] || continue
    case $(aspect "$f") in 1.500 | 0.500) printed=$f; break 2 ;; esac
  done
  sleep 0.5
done
check "drop during printing: a page was printed" test -n "$printed"
if [ -n "$printed" ]; then
  check "drop during printing: the page shows the shown image (height/width $(aspect "$printed"))" \
    test "$(aspect "$printed")" = 1.500
  mv "$printed" "$work/printed.pdf"
fi

# --- Row 4: a box up while a delayed capture waits, and a hot key pressed there.
start_with_screen
keys alt+i r
wait_until 10 status_is "" || true
delay_2s
keys ctrl+F12
check "hot key during a box: the capture waits" wait_until 5 enabled_is 0
post_command 1301
about_up() { inspect "#32770" "バージョン情報" visible >/dev/null 2>&1; }
check "hot key during a box: the About box opens" wait_until 30 about_up
sleep 3
check "hot key during a box: the timer has not captured under it" status_is ""
check "hot key during a box: the window stays disabled" enabled_is 0
xdotool key ctrl+F12
sleep 1
check "hot key during a box: the hot key does nothing" status_is ""
check "hot key during a box: the box is still up" about_up
xdotool key Return
check "hot key during a box: once it is closed the capture runs" wait_until 30 status_is "$screen_status"
check "hot key during a box: and the window is enabled again" wait_until 10 enabled_is 1

stop_program
finish
