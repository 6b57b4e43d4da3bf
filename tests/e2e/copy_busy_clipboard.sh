#!/usr/bin/env bash
# The running program's copy while another program holds the clipboard open: a hold of 0.3 s
# is waited out and the copy arrives; one of 10 s ends in the warning box that says the
# clipboard could not be opened, with the image and the clipboard unchanged. And a paste of a
# DIB that the clipboard lists but its owner no longer gives: nothing happens.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
xclip_text() { xclip -selection clipboard -o 2>/dev/null; }

convert -size 120x90 -seed 8 plasma:fractal -depth 8 "PNG24:$scratch/image.png"
image="120 x 90 (96 dpi)"
qv_start
check "the main window opens" shown "$main"
drop_on_view "$scratch/image.png" || true
check "an image opens by a drop" wait_until 30 status_is "$image"

# busy_copy MS: Ctrl+C in the main window while a holder keeps the clipboard open from before
# the key until MS milliseconds after it; sets held_at_key when the holder still ran then.
busy_copy() {
  rm -f "$scratch/held" "$scratch/key"
  wine "$testwin" holdclipboard "$1" "$(winepath -w "$scratch/held" 2>/dev/null)" "$(winepath -w "$scratch/key" 2>/dev/null)" >/dev/null 2>&1 &
  holder=$!
  wait_until 60 test -e "$scratch/held" || true
  focus_main
  touch "$scratch/key"
  xdotool key ctrl+c
  held_at_key=no
  [ -d "/proc/$holder" ] && held_at_key=yes
}

printf 'before' | xclip -selection clipboard >/dev/null 2>&1
busy_copy 300
check "held for 0.3 s: the key came while the clipboard was held ($held_at_key)" test "$held_at_key" = yes
wait "$holder" 2>/dev/null || true
sleep 1
check "and no warning" box_gone
xclip -selection clipboard -t image/bmp -o >"$scratch/copied.bmp" 2>/dev/null || true
check "the copy is on the clipboard all the same ($(pixel_diff "$scratch/copied.bmp" "$scratch/image.png") pixels differ)" \
  test "$(pixel_diff "$scratch/copied.bmp" "$scratch/image.png")" = 0

printf 'before' | xclip -selection clipboard >/dev/null 2>&1
busy_copy 10000
check "held for 10 s: the warning box appears" wait_until 30 box_up
check "  while the clipboard is still held" test -d "/proc/$holder"
text=$(box_text)
check "  saying the clipboard could not be opened: $text" grep -q 'クリップボードを開けませんでした' <<<"$text"
check "  owned by the main window" test "$(inspect "#32770" "$main" ownerclass)" = "$main"
xdotool key Return
check "  Enter closes it" wait_until 30 box_gone
check "  the image is unchanged" status_is "$image"
wait "$holder" 2>/dev/null || true
check "  and so is the clipboard ($(xclip_text | head -c 20))" test "$(xclip_text)" = before

# A clipboard that lists a DIB whose owner has gone: an X program that served it once.
convert -size 64x48 -seed 4 plasma:fractal -depth 8 "BMP3:$scratch/other.bmp"
xclip -selection clipboard -t image/bmp -loops 1 -i "$scratch/other.bmp" >/dev/null 2>&1 &
wait_until 30 test "$(inspect "$main" "$main" clipboarddib)" = 1 || true
xclip -selection clipboard -t image/bmp -o >/dev/null 2>&1 || true
listed=$(state clipboarddib)
keys ctrl+v
sleep 2
check "a paste of a DIB listed ($listed) but no longer given shows no warning" box_gone
box_up && xdotool key Return
check "  and keeps the image" status_is "$image"

quick_save
check "the image after all of it is the one dropped ($(pixel_diff "$saved" "$scratch/image.png") pixels differ)" \
  test "$(pixel_diff "$saved" "$scratch/image.png")" = 0
qv_stop
finish
