#!/usr/bin/env bash
# The About box at 96 and 144 DPI: every text whole in its control, read back with the control's
# own font (test_app_about.exe, run in a prefix of each DPI), and a screenshot of the box at
# 144 DPI for a reader. Wine takes the system DPI from LogPixels under
# HKCU\Control Panel\Desktop; the 144 DPI prefix is a fresh one of this test's own.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

about="$build/tests/app/test_app_about.exe"
# run_about: the About box test in the current prefix; sets result to its verdict lines.
run_about() {
  set +e
  timeout 120 wine "$about" --gtest_color=no >"$scratch/about.txt" 2>&1
  rc=$?
  set -e
  result=$(tr -d '\r' <"$scratch/about.txt" | grep -E 'DPI|OK|FAILED' | head -n 6 | tr '\n' ' ')
}

run_about
check "at 96 DPI every text of the About box is whole ($result)" test "$rc" -eq 0

# --- A prefix at 144 DPI.
p144="$scratch/prefix-144"
(
  export QV_WINEPREFIX=$p144
  # shellcheck source=/dev/null
  source "$src/tools/env.sh"
  ensure_prefix
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
  wineserver -w
) >/dev/null 2>&1 || true
export WINEPREFIX=$p144
trap 'qv_stop 2>/dev/null; kill "$keeper" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
keep_wine_server
trap 'qv_stop 2>/dev/null; kill "$keeper" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$work" "$scratch"' EXIT

run_about
check "at 144 DPI every text of the About box is whole ($result)" bash -c '[ "$1" -eq 0 ] && [[ "$2" != *"at 96 DPI"* ]]' _ "$rc" "$result"

qv_start
check "the main window opens at 144 DPI (dpi $(state dpi))" bash -c '[ -n "$1" ] && [ "$2" = 144 ]' _ "$qv_xid" "$(state dpi)"
about_up() { inspect "#32770" "バージョン情報" visible >/dev/null 2>&1; }
keys alt+h a
check "the About box opens" wait_until 30 about_up
check "  with the whole copyright line" \
  bash -c 'wine "$1" texts "#32770" "バージョン情報" | tr -d "\r" | grep -qx "11002 Copyright (C) 2026 The Quorvane Project"' _ "$testwin"
screenshot about-box-144dpi "$(x_geometry "バージョン情報")"
xdotool key Return
qv_stop

finish
