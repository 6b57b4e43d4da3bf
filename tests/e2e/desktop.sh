#!/usr/bin/env bash
# The test desktop that the main-window scripts rely on: the faces of menus, dialogs and the
# program's own texts have Japanese glyphs in the build's Wine prefix, and a drop made by the
# tests' XDND client arrives at a Wine window as WM_DROPFILES, first file first.
source "$(dirname "$0")/lib.bash"

for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "meiryo UI"; do
  read -r missing used < <(wine "$testwin" glyphs "$face" "キャプチャー画面全体のバージョン情報" 2>/dev/null | tr -d '\r')
  check "'$face' ($used) has every Japanese glyph (${missing:-?} missing)" test "${missing:-1}" = 0
done

touch "$work/first file.png" "$work/second.png"
wine "$testwin" drops 100 100 300 200 QvDropSink >"$scratch/drops.txt" 2>/dev/null &
sink=$!
check "the drop sink is on the screen" wait_until 60 x_window QvDropSink
check "the XDND client's drop is accepted and finished" drop_files 250 200 "$work/first file.png" "$work/second.png"
wait_until 30 test ! -d "/proc/$sink" || kill "$sink" 2>/dev/null
mapfile -t dropped < <(tr -d '\r' <"$scratch/drops.txt")
check "WM_DROPFILES carries both files (${dropped[0]:-none})" test "${dropped[0]:-}" = 2
check "the first is the first dropped, as a Windows path (${dropped[1]:-})" \
  test "${dropped[1]:-}" = "Z:${work//\//\\}\\first file.png"
check "a drop where no window takes files is refused" bash -c '! python3 "$1" 5 5 "$2" 2>/dev/null' _ \
  "$src/tests/e2e/xdnd_drop.py" "$work/second.png"
finish
