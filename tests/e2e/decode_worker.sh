#!/usr/bin/env bash
# Dropped files are decoded in a worker process of the program: one worker, started with the
# program, serves every drop; the image it hands back is the file's. A worker
# that does not answer within the time limit (stopped from outside) is ended, and one that
# ends in the middle of a decode (killed from outside, as a crashing decoder ends it) is
# replaced: each time the user gets the program's warning that the file could not be read,
# the program stays up and the image that was there stays. Every wait is bounded.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
stopped=()
trap 'for p in "${stopped[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill -KILL "$p" 2>/dev/null || true; done
      kill "$keeper" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT

unreadable="このファイルは読み込めませんでした。画像を読み取る途中で処理が異常終了したか、時間がかかりすぎました。ファイルが壊れている可能性があります。"
convert -size 40x30 -seed 3 plasma:fractal -depth 8 "PNG24:$scratch/known.png"
known="40 x 30 (96 dpi)"
convert -size 24x18 -seed 5 plasma:fractal -depth 8 "PNG24:$scratch/other.png"
other="24 x 18 (96 dpi)"

# The program's decode workers: Wine processes of this prefix whose command line carries the
# worker's argument.
workers() {
  local p
  for p in $(pgrep -f -- '--decode-worker' || true); do
    # Another checkout's worker, last in the list, must not make the function fail.
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then echo "$p"; fi
  done
}
one_worker() { [ "$(workers | wc -l)" -eq 1 ]; }
# One worker, and the same one a moment later: a process that Wine is still starting may show
# briefly under another number.
settled_worker() {
  local a
  a=$(workers)
  [ "$(wc -w <<<"$a")" -eq 1 ] || return 1
  sleep 0.5
  [ "$(workers)" = "$a" ]
}
# Each worker with its command line, for the record.
show_workers() { local p; for p in $(workers); do echo "worker $p: $(tr '\0' ' ' <"/proc/$p/cmdline")"; done; }
worker_is_not() { settled_worker && [ "$(workers)" != "$1" ]; }
# The main window does not answer within 2 s: it waits for the worker.
waiting() { ! timeout 2 wine "$testwin" inspect "$main" "$main" >/dev/null 2>&1; }
# Waits for the warning, says whether its text is the program's own, closes it.
warned_unreadable() {
  wait_until 60 box_up || return 1
  local text
  text=$(box_text)
  xdotool key Return
  wait_until 30 box_gone || true
  echo "warning: $text"
  [ "$text" = "$unreadable" ]
}
open_file() { drop_on_view "$1" && wait_until 30 status_is "$2"; }
saved_is_known() {
  quick_save
  local d
  d=$(pixel_diff "$saved" "$scratch/known.png")
  echo "pixels that differ from the known image: $d"
  [ "$d" = 0 ]
}

qv_start
check "the main window opens" shown "$main"
check "the program started one decode worker" wait_until 30 settled_worker
first=$(workers)
show_workers
check "a dropped file opens" open_file "$scratch/known.png" "$known"
show_workers
check "the worker decoded it" test "$(workers)" = "$first"
check "the image is the file's" saved_is_known
check "a second drop opens" open_file "$scratch/other.png" "$other"
check "the same worker decoded it" test "$(workers)" = "$first"
check "the known image opens again" open_file "$scratch/known.png" "$known"

# Time limit: the worker stopped, so it never answers.
kill -STOP "$first"
stopped+=("$first")
check "a drop while the worker does not answer" drop_on_view "$scratch/other.png"
check "ends in the program's warning that the file could not be read" warned_unreadable
check "the program is still up" alive
check "the image that was there stays" status_is "$known"
check "it is the same image" saved_is_known
kill -CONT "$first" 2>/dev/null || true
check "the worker that did not answer is gone" wait_until 30 bash -c "! kill -0 $first 2>/dev/null"

check "a new worker was started in its place" wait_until 30 worker_is_not "$first"
second=$(workers)
check "the next drop opens" open_file "$scratch/other.png" "$other"
check "in the new worker" test "$(workers)" = "$second"
check "the known image opens again" open_file "$scratch/known.png" "$known"

# A worker that ends in the middle of a decode: stopped, handed the file, then killed. The
# drop is finished only once the program has handled it, so it goes on beside the checks.
kill -STOP "$second"
stopped+=("$second")
drop_on_view "$scratch/other.png" &
dropper=$!
check "the program waits for the worker" wait_until 30 waiting
check "and still waits" waiting
kill -KILL "$second"
check "the drop was taken" wait "$dropper"
check "the worker's end mid-decode ends in the same warning" warned_unreadable
check "the program is still up" alive
check "the image that was there stays" status_is "$known"
check "it is the same image" saved_is_known
check "a new worker was started in its place" wait_until 30 worker_is_not "$second"
check "the next drop opens again" open_file "$scratch/other.png" "$other"
qv_stop
check "no worker outlives the program" wait_until 30 test -z "$(workers)"
finish
