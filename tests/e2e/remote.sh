#!/usr/bin/env bash
# "quorvane.exe /i KIND" from outside: with no program running it starts the program with the
# capture shown; with the program running it hands the capture over and exits 0 at once (the
# screen then in the view, a region selection on the overlay); under the Save As dialog the
# request does nothing, then or later; a bad kind or an extra argument exits 1 with its line.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
convert -size "$geometry" -seed 9 plasma:fractal -depth 8 "PNG24:$scratch/desk.png"
python3 "$src/tests/e2e/xdesk.py" "$scratch/desk.png" &
desk=$!
trap 'kill "$desk" "$keeper" 2>/dev/null; qv_stop; rm -rf "$work" "$scratch"' EXIT
wait_until 30 xdotool search --onlyvisible --name '^xdesk$' || true

captured="${geometry/x/ x } (96 dpi)"
against_desk() { convert "$scratch/desk.png" -crop "$1" +repage "PNG24:$scratch/expect.png"; pixel_diff "$saved" "$scratch/expect.png"; }
overlay_up() { [ "$(inspect CaptureWindow - visible)" = 1 ]; }
overlay_down() { ! overlay_up; }
dialog_up() { [ "$(inspect "#32770" - visible)" = 1 ]; }
dialog_gone() { ! inspect "#32770" - >/dev/null 2>&1; }
# The overlay stays down for 3 s.
stays_down() { local end=$((SECONDS + 3)); while [ "$SECONDS" -lt "$end" ]; do overlay_up && return 1; sleep 0.2; done; }
mouse_captured() { [ "$(state capture)" = 1 ]; }
# remote ARGS...: runs "quorvane.exe /i ARGS" as a desktop shortcut does; sets rc and line (its
# standard error).
remote() {
  set +e
  (cd "$work" && timeout 60 wine "$exe" /i "$@" >/dev/null 2>"$scratch/remote.err")
  rc=$?
  set -e
  line=$(tr -d '\r' <"$scratch/remote.err" | grep -v '^[0-9a-f]*:\(fixme\|err\|warn\):' || true)
}

# --- Bad requests, with no program running: exit 1 and a line naming the fault; no window.
for args in "bogus" "Screen" "" "screen extra"; do
  read -r -a words <<<"$args"
  remote "${words[@]}"
  named=${words[1]:-${words[0]:-screen-print}}
  check "/i $args exits 1 ($rc)" test "$rc" = 1
  check "  with one line naming '$named' ($line)" bash -c '[ "$(wc -l <<<"$1")" = 1 ] && grep -qF -- "$2" <<<"$1"' _ "$line" "$named"
done
check "and no main window came up" test -z "$(x_window "$main")"

# --- /i screen with no program running: the program starts with the screen captured.
(cd "$work" && exec wine "$exe" /i screen >/dev/null 2>&1) &
qv_pid=$!
wait_main_window 120
check "/i screen with no program starts it" test -n "$qv_xid"
check "  with the screen captured ($(state status))" wait_until 60 status_is "$captured"
check "  and that process stays as the program" alive
quick_save
check "  which is the screen ($(against_desk "$geometry+0+0") pixels differ)" test "$(against_desk "$geometry+0+0")" = 0

# --- /i screen with the program running: exits 0 at once; the view then holds the screen.
# The request goes through the program's pipe: the sender loads no user-interface library.
wait_until 10 status_is "" || true
WINEDEBUG=+pid,+loaddll remote screen
sender=$(grep -i 'Loaded L"[^"]*quorvane\.exe"' "$scratch/remote.err" | head -1 | cut -d: -f1)
sender_loads=$(grep "^${sender:-none}:" "$scratch/remote.err" | grep -o 'Loaded L"[^"]*"' | sed 's/.*\\//; s/"$//' |
  tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
check "/i screen with the program running exits 0 ($rc)" test "$rc" = 0
check "  having loaded neither the user-interface library nor GDI ($sender_loads)" \
  bash -c '[ -n "$1" ] && ! grep -qE "(^| )(user32|gdi32|imm32)\.dll( |$)" <<<"$1"' _ "$sender_loads"
check "  and the running program captures the screen ($(state status))" wait_until 60 status_is "$captured"
check "  in the same process" alive
quick_save
check "  which quick saves as the screen ($(against_desk "$geometry+0+0") pixels differ)" \
  test "$(against_desk "$geometry+0+0")" = 0

# --- /i region: the overlay comes up, and a drag takes exactly that region.
remote region
check "/i region exits 0 ($rc)" test "$rc" = 0
check "  and brings up the overlay" wait_until 30 overlay_up
sleep 1
xdotool mousemove 300 200; sleep 0.3
xdotool mousedown 1
wait_until 30 mouse_captured || true
xdotool mousemove 400 260; sleep 0.3
xdotool mousemove 500 320; sleep 1
xdotool mouseup 1
check "  a drag on it captures that region ($(state status))" wait_until 30 status_is "201 x 121 (96 dpi)"
quick_save
check "  which equals the screen there ($(against_desk 201x121+300+200) differ)" \
  test "$(against_desk 201x121+300+200)" = 0
check "  and the overlay is gone" wait_until 30 overlay_down

# --- /i region while the Save As dialog is open: nothing, neither now nor once it closes.
keys ctrl+F12
wait_until 30 status_is "$captured" || true
keys ctrl+s
check "Save As is open" wait_until 30 inspect "#32770" - visible
remote region
check "/i region under Save As exits 0 ($rc)" test "$rc" = 0
check "  and brings up no overlay for 3 s" stays_down
check "  the dialog stays up" dialog_up
xdotool key Escape
check "Save As closed" wait_until 30 dialog_gone
check "  and no overlay follows it ($(inspect CaptureWindow - visible))" overlay_down
check "  the image is kept ($(state status))" status_is "$captured"
remote region
check "then /i region brings up the overlay again" wait_until 30 overlay_up
xdotool key Escape
check "  which Escape ends" wait_until 30 overlay_down

qv_stop
finish
