#!/usr/bin/env bash
# The largest image the program opens (8192 x 8192) in the running program: every effect of
# the menu succeeds, the image is copied at 100 %; at 200 % the save is refused with
# the program's own text, and an image one row over the limit is refused when dropped, with
# its own text, while the image stays; the quick save at 100 % then writes it. Every wait is
# bounded.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server

# big.png W H FILE: RGB, a pattern inside a black frame one pixel wide (which the trim removes
# and which every effect keeps black).
python3 - "$scratch" <<'EOF'
import struct, sys, zlib
def png(path, w, h):
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    inner = bytes((x * 7 + 11) & 0xFF for x in range(3 * (w - 2)))
    comp = zlib.compressobj(1)
    parts = [comp.compress(b'\0' + bytes(3 * w))]
    for y in range(1, h - 1):
        parts.append(comp.compress(b'\0\0\0\0' + inner[:-1] + bytes([y & 0xFF]) + b'\0\0\0'))
    parts.append(comp.compress(b'\0' + bytes(3 * w)))
    parts.append(comp.flush())
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', b''.join(parts)) + chunk(b'IEND', b''))
png(sys.argv[1] + '/large.png', 8192, 8192)
png(sys.argv[1] + '/over.png', 8192, 8193)
EOF

too_large="画像が大きすぎるか、メモリーが足りないため、処理できませんでした。扱える画像は 8192 × 8192 ピクセル相当までです。小さな画像で試すか、ほかのプログラムを終了してください。"
zoomed_too_large="拡大後の画像が大きすぎるため、保存またはコピーできません。サイズの倍率を小さくしてから、もう一度実行してください。"

# The box's text, then the box closed; empty when no box came within the bound.
answer_box() {
  box_text=""
  wait_until "$1" box_up || return 0
  box_text=$(box_text)
  xdotool key Return
  wait_until 30 box_gone || true
}

log=""
qv_start
check "the main window opens" shown "$main"
# The status shows the size, or a box is up.
settled() { box_up || status_is "$1"; }
drop_on_view "$scratch/large.png" || true
wait_until 120 settled "8192 x 8192 (96 dpi)" || true
answer_box 1
check "8192 x 8192 opened without a box (${box_text:-none}), status $(state status)" \
  test -z "$box_text" -a "$(state status)" = "8192 x 8192 (96 dpi)"

# Every effect: the trim after those that keep the black frame black (a softening spreads the
# pattern into it), the softening and the equalisation after it. A failure leaves a box up,
# which takes the keys that follow, so the quick save below only writes once all nine have run.
# (After a turn, a flip or a trim the image has no resolution of its own, so none is shown.)
for effect in s g h v r l t f q; do
  keys alt+i e "$effect"
  wait_until 120 state status || true
  log+=" $effect:$(state status)"
done
wait_until 120 settled "8190 x 8190" || true
answer_box 1
check "sharpen, grayscale, both flips, both turns, the trim, soften and equalise ran (box: ${box_text:-none}; after each:$log)" \
  test -z "$box_text" -a "$(state status)" = "8190 x 8190"

# The copy at 100 %: the clipboard held text of an X program before.
printf x | xclip -selection clipboard
wait_until 30 test "$(state clipboarddib)" = 0 || true
copied() { box_up || [ "$(state clipboarddib)" = 1 ]; }
keys ctrl+c
wait_until 120 copied || true
answer_box 1
check "the copy at 100 % puts a DIB on the clipboard (box: ${box_text:-none})" \
  test -z "$box_text" -a "$(state clipboarddib)" = 1

# 200 %: the size menu's thirteenth entry. The quick save is refused and the image kept.
keys alt+i s Down Down Down Down Down Down Down Down Down Down Down Down Return
before=$(ls "$work" | wc -l)
keys ctrl+q
answer_box 120
check "the quick save at 200 % is refused with the program's text (got: ${box_text:-no box})" \
  test "$box_text" = "$zoomed_too_large"
check "and writes nothing" test "$(ls "$work" | wc -l)" = "$before"

# 100 % again, then one row over the limit.
keys alt+i s Down Down Down Down Down Down Down Down Return
drop_on_view "$scratch/over.png" || true
answer_box 120
check "8192 x 8193 is refused with the program's text (got: ${box_text:-no box})" test "$box_text" = "$too_large"
check "and the image stays ($(state status))" test "$(state status)" = "8190 x 8190"

# The quick save at 100 % writes the image the effects left (and empties the window).
quick_save
check "the quick save at 100 % writes 8190 x 8190 ($(identify -ping -format '%wx%h' "$saved" 2>/dev/null || echo nothing))" \
  test "$(identify -ping -format '%wx%h' "$saved" 2>/dev/null)" = 8190x8190

qv_stop
finish
