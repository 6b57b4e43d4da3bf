#!/usr/bin/env bash
# JPEG files are written at quality 90 with full chroma resolution (4:4:4), both read back from
# the file; beside the checks, the file's size and PSNR against the screen, and those of
# ImageMagick's default JPEG of the same screen, for a reader.
source "$(dirname "$0")/lib.bash"

keep_wine_server
paint_root 13
qv /s shot.jpg
import -window root "$scratch/screen.png"
check "/s shot.jpg exits 0" test "$rc" -eq 0
check "shot.jpg is a JPEG" bash -c '[ "$(od -An -tx1 -N3 "$1" | tr -d " \n")" = ffd8ff ]' _ "$work/shot.jpg"
quality=$(identify -format '%Q' "$work/shot.jpg" 2>/dev/null || true)
sampling=$(identify -format '%[jpeg:sampling-factor]' "$work/shot.jpg" 2>/dev/null || true)
check "quality 90 (read back: $quality)" test "$quality" = 90
check "4:4:4 chroma, every component 1x1 (read back: $sampling)" test "$sampling" = "1x1,1x1,1x1"

convert "$scratch/screen.png" "$scratch/magick.jpg"
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 || true; }
bytes() { stat -c %s "$1"; }
ours=$(psnr "$work/shot.jpg" "$scratch/screen.png")
# The encoder's default of quality 76 and 4:2:0 gives 32.8 dB on this screen.
check "the picture is the screen's within a PSNR of 34 dB (got $ours)" awk -v p="$ours" 'BEGIN { exit !(p + 0 >= 34) }'
echo "# this program: $(bytes "$work/shot.jpg") bytes, PSNR $ours dB," \
  "quality $quality, sampling $sampling"
echo "# ImageMagick's default: $(bytes "$scratch/magick.jpg") bytes, PSNR $(psnr "$scratch/magick.jpg" "$scratch/screen.png") dB," \
  "quality $(identify -format '%Q' "$scratch/magick.jpg"), sampling $(identify -format '%[jpeg:sampling-factor]' "$scratch/magick.jpg")"
finish
