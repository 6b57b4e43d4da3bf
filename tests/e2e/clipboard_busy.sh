#!/usr/bin/env bash
# The quick capture's copy while another program holds the clipboard open: a hold of 0.3 s is
# waited out, one of 10 s ends the run with 1 after the file was saved.
source "$(dirname "$0")/lib.bash"

keep_wine_server
windows() { local p=${1//\//\\}; echo "Z:$p"; }

# busy_copy MS: qv /s x.png /c while a holder keeps the clipboard open from before the start
# until MS milliseconds after x.png appears, that is, after the save, while the copy runs.
busy_copy() {
  rm -f "$scratch/held" "$work/x.png"
  wine "$testwin" holdclipboard "$1" "$(windows "$scratch/held")" "$(windows "$work/x.png")" >/dev/null 2>&1 &
  holder=$!
  if ! wait_until 60 test -e "$scratch/held"; then
    check "the clipboard holder started" false
    rc=-1
  else
    qv /s x.png /c
  fi
  wait "$holder" 2>/dev/null || true
}

paint_root 5
printf 'before' | xclip -selection clipboard >/dev/null 2>&1

busy_copy 300
check "held for 0.3 s after the save: exit 0 ($rc)" test "$rc" -eq 0
check "  x.png saved" test -s "$work/x.png"
if xclip -selection clipboard -t image/bmp -o >"$scratch/clip.bmp" 2>/dev/null; then
  check "  the clipboard holds the saved image" test "$(pixel_diff "$scratch/clip.bmp" "$work/x.png")" = 0
else
  check "  the X clipboard holds an image" false
fi

printf 'before' | xclip -selection clipboard >/dev/null 2>&1
start=$SECONDS
busy_copy 10000
check "held for 10 s after the save: exit 1 ($rc)" test "$rc" -eq 1
check "  x.png saved all the same" bash -c 'identify "$1" >/dev/null 2>&1' _ "$work/x.png"
check "  nothing but x.png in the folder ($(ls -A "$work" | tr '\n' ' '))" test "$(ls -A "$work")" = x.png
echo "     (the run with the 10 s hold took $((SECONDS - start)) s with the holder's wait)"

finish
