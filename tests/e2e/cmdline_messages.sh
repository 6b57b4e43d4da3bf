#!/usr/bin/env bash
# The window-less run says what went wrong in one line on standard error, with its exit code,
# and shows no window; a value after /s or /z may begin with "/" or "-" (an absolute Linux
# path under Wine, a negative zoom). The output goes to files: a pipe from Wine hangs.
source "$(dirname "$0")/lib.bash"

# Runs quorvane.exe with the arguments in $work; sets rc, out (stdout) and err (stderr).
qv_out() {
  set +e
  (cd "$work" && timeout 120 wine "$exe" "$@" >"$scratch/out" 2>"$scratch/err")
  rc=$?
  set -e
  out=$(tr -d '\r' <"$scratch/out")
  err=$(tr -d '\r' <"$scratch/err")
}
lines() { [ -z "$1" ] && echo 0 || printf '%s\n' "$1" | wc -l; }
# one_line TEXT WORD...: TEXT is one line that begins with the program's name and holds each WORD.
one_line() {
  local text=$1; shift
  [ "$(lines "$text")" -eq 1 ] && [[ "$text" == Quorvane:* ]] || return 1
  for word in "$@"; do [[ "$text" == *"$word"* ]] || return 1; done
}
# failed WORD: the last run ended with 1 and one line naming WORD, and wrote nothing to stdout.
failed() { [ "$rc" -eq 1 ] && one_line "$err" "$@" && [ -z "$out" ]; }

# --- An absolute Linux path is the value of /s.
target="$scratch/abs dir/shot.png"
mkdir -p "$(dirname "$target")"
qv_out /s "$target"
check "/s $target exits 0 ($rc) with the file there and nothing said ('$err')" \
  bash -c '[ "$1" -eq 0 ] && [ -f "$2" ] && [ -z "$3" ]' _ "$rc" "$target" "$err"
check "  the file is a PNG of the screen ($(identify -format '%wx%h' "$target" 2>/dev/null))" \
  test "$(identify -format '%m %wx%h' "$target" 2>/dev/null)" = "PNG $(xdpyinfo | awk '/dimensions:/ {print $2}')"
# A negative zoom after /z is its value: the lower end.
qv_out /z -150 /s "$scratch/half.png"
want=$(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print int(d[1] / 2) "x" int(d[2] / 2)}')
check "/z -150 saves at 50 % ($(identify -format '%wx%h' "$scratch/half.png" 2>/dev/null), want $want)" \
  bash -c '[ "$1" -eq 0 ] && [ "$(identify -format "%wx%h" "$2" 2>/dev/null)" = "$3" ]' _ "$rc" "$scratch/half.png" "$want"

# --- Each failure: exit 1, one line on standard error naming what went wrong, nothing on
# standard output and no file; a box would hold the run up until the time limit.
for row in "/s||/s" "/s /p||/s" "/t /s -c||/s" "/x /c||/x" "-S x.png||-S" "/tmp/x.png||/tmp/x.png" "/t||/p" \
  "/s Z:\\proc\\qv.png||Z:\\proc\\qv.png"; do
  args=${row%%||*}
  word=${row##*||}
  # shellcheck disable=SC2086
  qv_out $args
  check "'$args': exit 1 ($rc), one line naming '$word' ('$err')" failed "$word"
  check "  nothing written in the folder ($(ls -A "$work" | tr '\n' ' '))" test -z "$(ls -A "$work")"
done

# --- A folder that does not exist: the line names the file and says why.
qv_out /s "nodir\\x.png"
check "a missing folder: exit 1 ($rc), one line naming the file and a reason ('$err')" \
  bash -c '[ "$1" -eq 1 ] && [ "${#2}" -gt 40 ]' _ "$rc" "$err"
check "  and it is one line naming the file" failed 'nodir\x.png'

# --- Without standard error (and no console to attach to) the run still ends with its code.
set +e
(cd "$work" && timeout 120 wine "$exe" /s >"$scratch/out" 2>&-)
rc=$?
set -e
check "standard error closed: /s still exits 1 ($rc)" test "$rc" -eq 1

finish
