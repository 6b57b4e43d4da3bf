#!/usr/bin/env bash
# tools/run and tools/check with a Wine prefix whose server already serves another X display:
# they stop with a message that names both displays and the way out, and start nothing;
# on the server's own display they go on.
source "$(dirname "$0")/lib.bash"

keep_wine_server
check "the prefix's server runs" wait_until 30 bash -c \
  'source "$1/tools/env.sh" && prefix_server_display' _ "$src"

# What tools/env.sh's ensure_prefix (which tools/run and tools/check call) says on display $1.
ensure_on() {
  set +e
  DISPLAY=$1 QV_WINEPREFIX=$WINEPREFIX QV_BUILD_DIR=$build bash -c 'source "$1/tools/env.sh" && ensure_prefix' _ "$src" \
    >"$scratch/out" 2>"$scratch/err"
  rc=$?
  set -e
  said=$(tr '\n' ' ' <"$scratch/err")
}
other=":$(( ${DISPLAY#:} + 4242 ))"
ensure_on "$other"
check "on another display ensure_prefix stops ($rc): '$said'" \
  bash -c '[ "$1" -ne 0 ] && [[ "$2" == *"$3"* ]] && [[ "$2" == *"$4"* ]] && [[ "$2" == *wineserver\ -k* ]]' _ \
  "$rc" "$said" "$DISPLAY" "$other"
ensure_on "$DISPLAY"
check "on the server's own display it goes on ($rc, '$said')" test "$rc" -eq 0
ensure_on "$DISPLAY.0"
check "and on the same display written with its screen ($rc)" test "$rc" -eq 0

# tools/run itself: the message, its status, and no capture made.
set +e
(cd "$work" && DISPLAY=$other QV_WINEPREFIX=$WINEPREFIX QV_BUILD_DIR=$build timeout 300 "$src/tools/run" /s shot.png \
  >"$scratch/out" 2>"$scratch/err")
rc=$?
set -e
said=$(tr '\n' ' ' <"$scratch/err")
check "tools/run on another display stops ($rc) with the message and saves nothing" \
  bash -c '[ "$1" -ne 0 ] && [[ "$2" == *"$3"* ]] && [ ! -e "$4/shot.png" ]' _ "$rc" "$said" "$other" "$work"

finish
