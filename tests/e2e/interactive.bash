# The interactive program driven from outside, for the end-to-end scripts that start it:
# sourced after lib.bash, never run. Its windows are found by title.
main=Quorvane

state() { inspect "$main" "$main" "$1"; }
status_is() { [ "$(state status)" = "$1" ]; }
# The warning box: a dialog with the program's name as its caption.
box_up() { [ "$(inspect "#32770" "$main" visible)" = 1 ]; }
box_gone() { ! inspect "#32770" "$main" >/dev/null 2>&1; }
# Its text, as one line.
box_text() { wine "$testwin" texts "#32770" "$main" 2>/dev/null | tr -d '\r' | awk '$1 == 65535 {sub(/^65535 /, ""); print}'; }
# A top-level Wine window titled exactly $1 shown.
shown() { [ -n "$(x_window "$1")" ]; }
alive() { [ -d "/proc/$qv_pid" ]; }

# Waits up to $1 s for the main window to show and sets qv_xid to its X window (empty when it
# never does). The window is found and read in one look: a program started for a capture shows
# its window and hides it for the grab a moment later.
wait_main_window() {
  local deadline=$((SECONDS + $1))
  qv_xid=$(x_window "$main") || true
  while [ -z "$qv_xid" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.2
    qv_xid=$(x_window "$main") || true
  done
}

# Each script's program keeps its settings in a folder of its own, fresh for the script. Wine
# sets APPDATA from the prefix for the processes it starts, so cmd sets it for the program.
appdata="$scratch/appdata"
qv_start() {
  mkdir -p "$appdata"
  local ad win
  ad=$(winepath -w "$appdata" 2>/dev/null)
  win=$(winepath -w "$exe" 2>/dev/null)
  (cd "$work" && exec wine cmd /c "set APPDATA=$ad&& $win" >/dev/null 2>&1) &
  qv_pid=$!
  wait_main_window 120
}
qv_stop() {
  if alive; then
    keys alt+f x
    wait_until 30 test ! -d "/proc/$qv_pid" || kill "$qv_pid" 2>/dev/null || true
  fi
}

# Activates the main window as a user does, with a click on its status bar: a window shown
# again after a capture has the X focus but is not Wine's foreground window until clicked.
focus_main() {
  local l t r b
  IFS=, read -r l t r b < <(state rect) || true
  xdotool mousemove $((l + 20)) $((b - 8)) click 1
  sleep 0.3
}
keys() { focus_main; xdotool key --delay 150 "$@"; sleep 0.5; }

# Copies the image (Ctrl+C) and reads the clipboard's PNG into $1 (an empty file when none
# comes).
clipboard_png() { rm -f "$1"; keys ctrl+c; sleep 0.5; timeout 60 xclip -selection clipboard -t image/png -o >"$1" 2>/dev/null || true; }
# Button $5 (the left one by default) dragged in the view from view point ($1, $2) to ($3, $4)
# through the middle; at 100 %, not scrolled, view and image points are the same.
view_drag() {
  local vl vt vr vb
  IFS=, read -r vl vt vr vb < <(state view) || return 1
  xdotool mousemove $((vl + $1)) $((vt + $2)); sleep 0.3
  xdotool mousedown "${5:-1}"; sleep 0.3
  xdotool mousemove $((vl + ($1 + $3) / 2)) $((vt + ($2 + $4) / 2)); sleep 0.3
  xdotool mousemove $((vl + $3)) $((vt + $4)); sleep 0.5
  xdotool mouseup "${5:-1}"; sleep 0.8
}

# Drops one file in the middle of the view; false when the drop was not taken.
drop_on_view() {
  local vl vt vr vb
  IFS=, read -r vl vt vr vb < <(state view) || return 1
  drop_files $(( (vl + vr) / 2 )) $(( (vt + vb) / 2 )) "$1" 2>"$scratch/drop.err"
}

# Quick save (Ctrl+Q) into $work; sets saved to the new file, or to a missing one.
quick_save() {
  local before
  before=$(ls "$work" | grep -c '^image' || true)
  keys ctrl+q
  saved="$scratch/none"
  wait_until 30 bash -c '[ "$(ls "$1" | grep -c "^image")" -gt "$2" ]' _ "$work" "$before" || return 0
  saved=$(ls -t "$work"/image*.png | head -n 1)
  wait_until 30 identify "$saved" || true
}
