#!/usr/bin/env bash
# Paste of what X programs offer: a picture offered only as image/png (what browsers and
# viewers offer) pastes pixel for pixel; a file copied in a file manager (a file list on the X
# clipboard) pastes as that file opened; a damaged PNG offer is refused with a warning in
# Japanese and the image stays. Every wait is bounded.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
helpers=()
trap 'kill "$keeper" "${helpers[@]}" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT

# offer TARGET FILE: an X program offers FILE's bytes as TARGET, alone, until another takes
# the clipboard.
offer() {
  xclip -selection clipboard -t "$1" -i "$2" >/dev/null 2>&1
}
# paste_shows STATUS: Ctrl+V, then the status bar shows STATUS.
paste_shows() {
  keys ctrl+v
  wait_until 30 status_is "$1"
}
japanese() { grep -qP '[\x{3040}-\x{30FF}\x{4E00}-\x{9FFF}]' <<<"$1"; }

qv_start
check "the main window opens" shown "$main"

# A picture only as image/png, with an odd width (padded rows).
convert -size 83x57 -seed 21 plasma:fractal -depth 8 "PNG24:$scratch/offered.png"
offer image/png "$scratch/offered.png"
check "an image/png offer pastes" paste_shows "83 x 57 (96 dpi)"
quick_save
check "  pixel for pixel ($(pixel_diff "$saved" "$scratch/offered.png") differ)" \
  test "$(pixel_diff "$saved" "$scratch/offered.png")" = 0

# A file copied in a file manager: its path as a file list, in the two forms file managers
# offer.
convert -size 61x43 -seed 22 plasma:fractal -depth 8 "PNG24:$scratch/copied file.png"
uri="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$scratch/copied file.png")"
printf '%s\r\n' "$uri" >"$scratch/uri-list"
offer text/uri-list "$scratch/uri-list"
check "a copied file (text/uri-list) pastes as that file" paste_shows "61 x 43 (96 dpi)"

# A damaged PNG: the warning speaks Japanese, the image stays (a quick save empties the
# document, so the pixels are compared last).
head -c 200 "$scratch/offered.png" >"$scratch/cut.png"
offer image/png "$scratch/cut.png"
keys ctrl+v
check "a cut-off PNG offer shows the warning" wait_until 30 box_up
text=$(box_text || true)
check "  in Japanese (\"$text\")" japanese "$text"
screenshot paste-damaged-png-warning
xdotool key Return
wait_until 30 box_gone || true
check "  and keeps the image" wait_until 30 status_is "61 x 43 (96 dpi)"
check "the program still answers" alive
quick_save
check "the copied file's pixels ($(pixel_diff "$saved" "$scratch/copied file.png") differ)" \
  test "$(pixel_diff "$saved" "$scratch/copied file.png")" = 0

qv_stop
# The last xclip still serves the clipboard: a new owner ends it.
printf 'done' | xclip -selection clipboard -loops 1 >/dev/null 2>&1 &
xclip -selection clipboard -o >/dev/null 2>&1 || true
finish
