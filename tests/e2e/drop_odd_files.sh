#!/usr/bin/env bash
# The odd and hostile files of the open-file table dropped on the running program's main
# window, one after another: each opens with its true size, or shows the warning box (owned by
# the main window, with the program's name as its caption) while the image that was there
# stays. The program neither ends nor stops answering; every wait is bounded.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
helpers=()
trap 'kill "$keeper" "${helpers[@]}" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
files="$scratch/files"
python3 "$src/tests/e2e/make_odd_files.py" "$files" >"$scratch/table"

# Not files at all, and a good file behind a path of 300 characters (as Windows spells it).
mkdir "$files/folder.png"
echo "folder.png refused" >>"$scratch/table"
echo "missing.png refused" >>"$scratch/table"
deep=$files
while [ $(( 2 + ${#deep} + 9 )) -lt 300 ]; do
  n=$(( 300 - 2 - ${#deep} - 9 - 1 ))
  [ "$n" -gt 100 ] && n=100
  deep="$deep/$(printf 'p%.0s' $(seq "$n"))"
done
mkdir -p "$deep"
cp "$files/good.png" "$deep/good.png"
echo "${deep#"$files/"}/good.png opens 5x3" >>"$scratch/table"
# A file that another program holds open, shared with nobody.
cp "$files/good.png" "$files/locked.png"
wine "$testwin" holdfile 600000 "$(winepath -w "$files/locked.png" 2>/dev/null)" "$(winepath -w "$scratch/locked" 2>/dev/null)" >/dev/null 2>&1 &
helpers+=($!)
echo "locked.png refused" >>"$scratch/table"

# The image held before each drop: 40 x 30, a size that no file of the table has.
convert -size 40x30 -seed 3 plasma:fractal -depth 8 "PNG24:$scratch/known.png"
known="40 x 30 (96 dpi)"
restore() { drop_on_view "$scratch/known.png" && wait_until 30 status_is "$known"; }

qv_start
check "the main window opens" shown "$main"
check "the first image opens by a drop" restore
check "the file holder keeps locked.png open" wait_until 60 test -e "$scratch/locked"

# The warning box is up, or the status no longer shows the image held before.
answered() { box_up || [ "$(state status)" != "$known" ]; }

# drop NAME: drops the file and sets outcome to what the program did with it.
drop() {
  local path="$files/$1" status
  outcome=""
  if ! drop_on_view "$path"; then
    outcome="not dropped ($(tr -d '\n' <"$scratch/drop.err"))"
    return
  fi
  wait_until 60 answered || true
  if box_up; then
    local text owner
    text=$(box_text)
    owner=$(inspect "#32770" "$main" ownerclass)
    xdotool key Return
    wait_until 30 box_gone || true
    status=$(state status)
    outcome="warning \"$text\" owned by ${owner:-nothing}, then $status"
  else
    status=$(state status)
    if [ "$status" = "$known" ]; then outcome="nothing shown, $status"; else outcome="opened $status"; fi
  fi
  alive && state rect >/dev/null || outcome="$outcome; the program is gone or does not answer"
}

bare=()
english=()
while read -r name expect; do
  drop "$name"
  [[ "$outcome" == 'warning "エラー 0x'* ]] && bare+=("$name")
  [[ "$outcome" == 'warning '* ]] && ! grep -qP '^warning "[^"]*[\x{3040}-\x{30FF}\x{4E00}-\x{9FFF}]' <<<"$outcome" && english+=("$name")
  good=false
  case "$expect:$outcome" in
    "opens "*":opened "*) want=${expect#opens }; [[ "$outcome" == "opened ${want/x/ x } "* ]] && good=true ;;
    "either:opened "*) good=true ;;
  esac
  case "$expect:$outcome" in
    "refused:warning "*" owned by $main, then $known" | "either:warning "*" owned by $main, then $known") good=true ;;
  esac
  [[ "$outcome" == *"does not answer" ]] && good=false
  label=$name
  [ ${#name} -gt 40 ] && label="good.png behind a path of $(( 2 + ${#files} + 1 + ${#name} )) characters"
  check "$label: want $expect, got $outcome" $good
  [[ "$outcome" == "opened "* ]] && { restore || true; }
  alive || break
done <"$scratch/table"

check "every warning says in words what went wrong (a bare code for: ${bare[*]:-none})" test ${#bare[@]} -eq 0
check "every warning speaks Japanese (not for: ${english[*]:-none})" test ${#english[@]} -eq 0

# The image after all of them, in pixels.
quick_save
check "after the last file the image is still the first one ($(pixel_diff "$saved" "$scratch/known.png") pixels differ)" \
  test "$(pixel_diff "$saved" "$scratch/known.png")" = 0
qv_stop
finish
