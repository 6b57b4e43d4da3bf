#!/usr/bin/env bash
# The user's choices last between runs: the delay, the unit, the toolbar, the drawing colour
# and width and the window's rectangle chosen in one run are there in the next. A settings file that is damaged, or a
# rectangle on no monitor, starts with the defaults.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
trap 'kill "$keeper" 2>/dev/null; qv_stop; rm -rf "$work" "$scratch"' EXIT
ini="$appdata/Quorvane/settings.ini"
command() { wine "$testwin" post "$main" "$main" 0x0111 "$1" 0 >/dev/null 2>&1; }
rect_is() { [ "$(state rect)" = "$1" ]; }
convert -size 960x480 xc:'#3070b0' -units PixelsPerInch -density 96 "PNG24:$scratch/drop.png"
opened_as() { drop_on_view "$scratch/drop.png" && wait_until 30 status_is "$1"; }
# The delay holds Ctrl+F11 with the window disabled; without one the capture runs at once.
delay_holds() {
  keys ctrl+F11
  wait_until 3 bash -c '[ "$(wine "$1" inspect "$2" "$2" enabled 2>/dev/null | tr -d "\r" | grep -c "^enabled=0")" = 1 ]' _ "$testwin" "$main"
}

# --- A first run: the defaults; the choices made.
qv_start
check "the main window opens with no settings file" test -n "$qv_xid"
default_rect=$(state rect)
check "the toolbar is shown ($(state toolbarvisible))" test "$(state toolbarvisible)" = 1
command 1123         # delay 2 s
command 1207         # millimetres
command 1201         # toolbar hidden
command 1432         # yellow
command 1442         # 8 pixels wide
check "the choices are written at once" wait_until 20 grep -q "^delay=2" "$ini"
check "  the drawing colour and width too" wait_until 20 bash -c 'grep -q "^color=2" "$1" && grep -q "^width=2" "$1"' _ "$ini"
wine "$testwin" move "$main" "$main" 140 90 720 520 >/dev/null 2>&1
wait_until 10 rect_is "140,90,860,610" || true
moved_rect=$(state rect)
check "the window is moved ($default_rect to $moved_rect)" test "$moved_rect" != "$default_rect"
qv_stop
check "the first run exits" test ! -d "/proc/$qv_pid"
check "leaving no temporary file" test ! -e "$ini.tmp"

# --- The second run starts as the first ended.
qv_start
check "the second run opens" test -n "$qv_xid"
check "at the same rectangle ($(state rect))" wait_until 10 rect_is "$moved_rect"
check "with the toolbar hidden" test "$(state toolbarvisible)" = 0
check "in millimetres" opened_as "254.0 x 127.0 mm (96 dpi)"
check "with the delay of 2 s" delay_holds
check "  whose capture then comes" wait_until 30 bash -c '[ "$(wine "$1" inspect "$2" "$2" enabled 2>/dev/null | tr -d "\r" | grep -c "^enabled=1")" = 1 ]' _ "$testwin" "$main"
qv_stop
# What the exit writes is what the run used: the colour and width read at its start.
check "with the colour and width of the first run" bash -c 'grep -q "^color=2" "$1" && grep -q "^width=2" "$1"' _ "$ini"

# --- Damaged files: each starts with the defaults and writes a sound file at exit.
damaged() {
  case $1 in
    truncated) head -c 20 "$scratch/good.ini" >"$ini" ;;
    garbage) head -c 8192 /dev/urandom >"$ini" ;;
    huge) printf '[Quorvane]\r\ndelay=99999999999999\r\nunit=-7\r\ntoolbar=12\r\nwindow=0,0,99999999,99999999\r\nzoom=2147483648\r\n' >"$ini" ;;
    offscreen) printf '[Quorvane]\r\nwindow=9000,9000,640,480\r\n' >"$ini" ;;
  esac
}
cp "$ini" "$scratch/good.ini"
for kind in truncated garbage huge offscreen; do
  damaged "$kind"
  qv_start
  check "$kind: the program opens" test -n "$qv_xid"
  check "$kind:   at the first run's rectangle ($(state rect))" wait_until 10 rect_is "$default_rect"
  check "$kind:   with the toolbar" test "$(state toolbarvisible)" = 1
  check "$kind:   in pixels" opened_as "960 x 480 (96 dpi)"
  qv_stop
  check "$kind:   and leaves a file read as written ($(tr -d "\r" <"$ini" | tr "\n" " " | head -c 200))" grep -q "^toolbar=1" "$ini"
done

# --- The quick capture reads no settings: a kept zoom of 50 % and delay leave /s at 100 %.
printf '[Quorvane]\r\ndelay=5\r\nzoom=0\r\n' >"$ini"
cp "$ini" "$scratch/kept.ini"
(cd "$work" && wine cmd /c "set APPDATA=$(winepath -w "$appdata" 2>/dev/null)&& $(winepath -w "$exe" 2>/dev/null) /s quick.png" >/dev/null 2>&1)
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
check "the quick capture takes the whole screen at 100 % ($(identify -format %wx%h "$work/quick.png" 2>&1))" \
  test "$(identify -format %wx%h "$work/quick.png" 2>/dev/null)" = "$geometry"
check "  and leaves the settings file as it was" cmp -s "$ini" "$scratch/kept.ini"
finish
