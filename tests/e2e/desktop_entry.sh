#!/usr/bin/env bash
# tools/desktop-entry: a launcher that desktop-file-validate accepts, the program's icon in
# each size, and for every capture kind an action whose command, read as a desktop reads it
# (string escapes, quoting, %%), is "wine EXE /i KIND" even for a path with spaces, $ and %;
# the screen action run with no program starts it with the screen shown, and the region
# action then brings up the running program's overlay.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
trap 'kill "$keeper" 2>/dev/null; qv_stop; rm -rf "$work" "$scratch"' EXIT
odd="$scratch/odd dir \$HOME %f"
mkdir -p "$odd"
cp "$exe" "$odd/quorvane.exe"
data="$scratch/data"
entry="$data/applications/quorvane.desktop"
kinds=(region window element top screen top-print screen-print)

check "tools/desktop-entry writes the launcher" \
  env XDG_DATA_HOME="$data" "$src/tools/desktop-entry" "$odd/quorvane.exe"
check "  which desktop-file-validate accepts ($(desktop-file-validate "$entry" 2>&1 | head -n 2))" \
  desktop-file-validate "$entry"
check "  its actions are the capture kinds" \
  grep -qx "Actions=$(IFS=';'; echo "${kinds[*]}");" "$entry"

# The command lines of a group, one argument a line, as a launcher reads Exec.
argv() {
  python3 - "$entry" "$1" <<'PY'
import sys
group, value = None, None
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.rstrip("\n")
    if line.startswith("["):
        group = line[1:-1]
    elif group == sys.argv[2] and line.startswith("Exec="):
        value = line[5:]
escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
text, i = "", 0
while i < len(value):
    if value[i] == "\\" and i + 1 < len(value):
        text += escapes.get(value[i + 1], "\\" + value[i + 1]); i += 2
    else:
        text += value[i]; i += 1
args, current, quoted, i, started = [], "", False, 0, False
while i < len(text):
    c = text[i]
    if quoted and c == "\\" and text[i + 1] in '"`$\\':
        current += text[i + 1]; i += 2; continue
    if c == '"':
        quoted = not quoted; started = True
    elif c == " " and not quoted:
        if started: args.append(current)
        current, started = "", False
    elif c == "%":
        current += "%" if text[i + 1] == "%" else ""; i += 1; started = True
    else:
        current += c; started = True
    i += 1
if started: args.append(current)
print("\n".join(args))
PY
}
expected() { printf '%s\n' env "WINEPREFIX=$(realpath -m "$WINEPREFIX")" wine "$odd/quorvane.exe" "$@"; }
check "the launcher's own command starts the program" test "$(argv "Desktop Entry")" = "$(expected)"
for kind in "${kinds[@]}"; do
  check "action $kind runs wine EXE /i $kind" test "$(argv "Desktop Action $kind")" = "$(expected /i "$kind")"
done

for size in 16 32 48 64 128 256; do
  icon="$data/icons/hicolor/${size}x${size}/apps/quorvane.png"
  check "the ${size} px icon is there" test "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG ${size}x${size}"
done
convert "$src/resources/images/quorvane.ico[6]" "PNG32:$scratch/ico256.png"
check "  and the 256 px one is the program's ($(pixel_diff "$data/icons/hicolor/256x256/apps/quorvane.png" "$scratch/ico256.png") differ)" \
  test "$(pixel_diff "$data/icons/hicolor/256x256/apps/quorvane.png" "$scratch/ico256.png")" = 0

# --- The actions run: screen with no program, then region in the running one.
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
mapfile -t command < <(argv "Desktop Action screen")
(cd "$work" && exec "${command[@]}" >/dev/null 2>&1) &
qv_pid=$!
wait_main_window 120
check "the screen action starts the program" test -n "$qv_xid"
check "  with the screen shown ($(state status))" wait_until 60 status_is "${geometry/x/ x } (96 dpi)"
mapfile -t command < <(argv "Desktop Action region")
set +e; (cd "$work" && timeout 60 "${command[@]}" >/dev/null 2>&1); rc=$?; set -e
check "the region action exits 0 ($rc)" test "$rc" = 0
check "  and brings up the overlay" wait_until 30 bash -c '[ "$(timeout 60 wine "$1" inspect CaptureWindow - 2>/dev/null | tr -d "\r" | grep -x visible=1)" ]' _ "$testwin"
xdotool key Escape
wait_until 30 bash -c '! timeout 60 wine "$1" inspect CaptureWindow - 2>/dev/null | tr -d "\r" | grep -qx visible=1' _ "$testwin" || true

qv_stop
finish
