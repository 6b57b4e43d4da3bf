#!/usr/bin/env bash
# Odd and hostile files opened by the document, each in a process of its own with a bounded
# wait: every file either opens with its true size or is refused with an error code while the
# document keeps the image it held. A crash or hang inside the platform's codec shows as a
# failed case.
source "$(dirname "$0")/lib.bash"

keep_wine_server
tests_capture="$build/tests/capture/test_capture.exe"
files="$work/files"
windows() { local p=${1//\//\\}; echo "Z:$p"; }

# open_file PATH: runs the document's open on PATH (a Windows path); sets outcome.
open_file() {
  rm -f "$scratch/result"
  set +e
  QV_OPEN_FILE=$1 QV_OPEN_RESULT="$(windows "$scratch/result")" WINEDEBUG=-all \
    timeout 120 wine "$tests_capture" --gtest_filter=ImageStoreTest.OpensTheFileNamedForTheOddFileTable \
    >"$scratch/log" 2>&1
  local rc=$?
  set -e
  if [ "$rc" -eq 124 ]; then outcome="hung (killed after 120 s)"
  elif [ ! -s "$scratch/result" ]; then outcome="crashed (exit $rc)"
  else outcome=$(tr -d '\r\n' <"$scratch/result"); fi
}

# verdict NAME EXPECTATION: one check for the outcome of NAME.
verdict() {
  local name=$1 expect=$2 good=false
  case "$expect:$outcome" in
    "opens "*":opened "*" readable") [ "${outcome#opened }" = "${expect#opens } readable" ] && good=true ;;
    "refused:refused "*" kept") [[ "$outcome" != "refused 0 "* ]] && good=true ;;
    "either:opened "*" readable" | "either:refused "*" kept") good=true ;;
  esac
  check "$name: want $expect, got $outcome" $good
}

python3 "$src/tests/e2e/make_odd_files.py" "$files" >"$scratch/table"
while read -r name expect; do
  open_file "$(windows "$files/$name")"
  verdict "$name" "$expect"
done <"$scratch/table"

# Not files at all.
mkdir "$files/folder.png"
open_file "$(windows "$files/folder.png")"
verdict "a folder" refused
open_file "$(windows "$files/missing.png")"
verdict "a missing file" refused
open_file 'Q:\no\such\drive.png'
verdict "a missing drive" refused

# A path of 300 characters to a good file.
deep=$files
while [ $(( ${#deep} + 2 + 9 )) -lt 300 ]; do
  n=$(( 300 - ${#deep} - 2 - 9 - 1 ))
  [ "$n" -gt 100 ] && n=100
  deep="$deep/$(printf 'p%.0s' $(seq "$n"))"
done
mkdir -p "$deep"
cp "$files/good.png" "$deep/good.png"
path=$(windows "$deep/good.png")
open_file "$path"
verdict "a path of ${#path} characters" "opens 5x3"

# A file that another program holds open, shared with nobody.
cp "$files/good.png" "$files/locked.png"
wine "$testwin" holdfile 60000 "$(windows "$files/locked.png")" "$(windows "$scratch/locked")" >/dev/null 2>&1 &
holder=$!
if wait_until 60 test -e "$scratch/locked"; then
  open_file "$(windows "$files/locked.png")"
  verdict "a file locked by another program" refused
else
  check "the file holder started" false
fi
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true

finish
