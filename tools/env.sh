# Sourced by the scripts: the build directory, the Wine prefix of the build, and helpers to
# start a private Xvfb display when there is none.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
export QV_WINEPREFIX=${QV_WINEPREFIX:-$build/wineprefix}
export WINEPREFIX=$QV_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

started_xvfb=""
# Starts Xvfb on a free display number when DISPLAY is unset; stop_display undoes it.
ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${QV_SCREEN:-1280x800x24}" -nolisten tcp >/dev/null 2>&1 &
    started_xvfb=$!
    export DISPLAY=":$n"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "Xvfb did not start on :$n" >&2; return 1
  done
}
stop_display() {
  if [ -n "$started_xvfb" ]; then kill "$started_xvfb" 2>/dev/null; wait "$started_xvfb" 2>/dev/null; started_xvfb=""; fi
}

# The X display that the prefix's running Wine server serves, with status 0; status 1 when no
# server of the prefix runs. The server works in a folder named after the prefix's device and
# inode, and keeps the environment (DISPLAY) of the program that started it; Wine's desktop
# process, which holds the X connection, is asked too. Prints nothing when neither knows.
prefix_server_display() {
  local name pid found=1 shown=""
  [ -d "$WINEPREFIX" ] || return 1
  name=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  local prefix
  prefix=$(cd "$WINEPREFIX" && pwd -P)
  for pid in $(pgrep -x 'wineserver|wineserver32|wineserver64|explorer.exe' 2>/dev/null); do
    local env
    env=$( { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null) || continue
    if [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" != "$name" ]; then
      # Not the server: the desktop process of the same prefix, if it is one.
      local theirs
      theirs=$(sed -n 's/^WINEPREFIX=//p' <<<"$env")
      [ -n "$theirs" ] && [ -d "$theirs" ] && [ "$(cd "$theirs" && pwd -P)" = "$prefix" ] || continue
    fi
    found=0
    [ -n "$shown" ] || shown=$(sed -n 's/^DISPLAY=//p' <<<"$env")
  done
  [ -n "$shown" ] && echo "$shown"
  return $found
}

# A display name without its screen number: ":91.0" and ":91" are one display.
display_only() { local d=${1:-}; [[ "$d" =~ ^(.*:[0-9]+)\.[0-9]+$ ]] && d=${BASH_REMATCH[1]}; echo "$d"; }

# Stops (status 1, with a message) when the prefix's Wine server already serves another X
# display: a program started from the prefix here would fail in its X calls and vanish.
check_prefix_display() {
  local theirs
  theirs=$(prefix_server_display) || return 0
  [ -z "$theirs" ] && return 0
  [ "$(display_only "$theirs")" = "$(display_only "${DISPLAY:-}")" ] && return 0
  cat >&2 <<MSG
The Wine prefix $WINEPREFIX already has a Wine server running for X display $theirs, and this
run is on display ${DISPLAY:-(none)}. Wine programs of one prefix share one display; started
here they would fail. End the other run first (or: WINEPREFIX=$WINEPREFIX wineserver -k), or
give this run a prefix of its own with QV_WINEPREFIX=/some/other/prefix.
MSG
  return 1
}

# Makes the build's Wine prefix once (the first start takes a while), with the CJK font
# substitutes of tools/cjk-fonts.reg (fonts-noto-cjk, installed by tools/setup) so that
# Japanese menus and dialogs show glyphs rather than boxes. Stops first when the prefix's
# server serves another display.
ensure_prefix() {
  check_prefix_display || return 1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  if ! grep -q '^"Meiryo UI"="Noto Sans CJK JP"' "$WINEPREFIX/system.reg"; then
    wine regedit /S "$root/tools/cjk-fonts.reg" >/dev/null 2>&1 || true
  fi
  # The caption buttons that Wine draws itself take their symbols from the font of fonts-wine,
  # which this Wine does not load from its own folder: a copy goes into the prefix's Fonts.
  local symbols=/usr/share/wine/fonts/marlett.ttf
  if [ -f "$symbols" ] && [ -d "$WINEPREFIX/drive_c/windows/Fonts" ] &&
      [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
    cp "$symbols" "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  match_window_manager
}

# With QV_WM set to a window manager's command (openbox, say), starts it on the display and
# waits until it has taken the screen: the benchmarks time the program under a desktop's
# manager as well as on a bare server. Called after ensure_display, before ensure_prefix.
ensure_window_manager() {
  [ -n "${QV_WM:-}" ] || return 0
  $QV_WM >/dev/null 2>&1 &
  local i
  for i in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "the window manager '$QV_WM' did not take the display" >&2
  return 1
}

# Wine's X11 driver leaves a captioned or full-screen window to the window manager, and then
# waits up to 2 s on every hide for the manager to confirm it. On a display without one (the
# tests' Xvfb) nobody answers, so there the driver is told to manage every window itself: it
# draws the captions, and a hide takes milliseconds. A display with a window manager keeps
# the usual setting. Called with the display set.
match_window_manager() {
  local managed=Y
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || managed=N
  if ! awk '/^\[Software\\\\Wine\\\\X11 Driver\]/ {on = 1; next} /^\[/ {on = 0} on' \
      "$WINEPREFIX/user.reg" 2>/dev/null | grep -qx "\"Managed\"=\"$managed\""; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 || true
  fi
}
