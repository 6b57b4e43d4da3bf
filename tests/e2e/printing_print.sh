#!/usr/bin/env bash
# A print on the PDF printer: the job arrives under the job name, and its page shows the image
# at the 20 mm corner with the fitted size.
source "$(dirname "$0")/lib.bash"

# Titles of this run's own, so that jobs other tests print at the same time are never taken
# for ours.
tag="Quorvane-e2e-$$"
touch "$work/start"
sleep 1  # file times have one-second steps

# submit_job NAME TEST LANDSCAPE [IMAGE]: prints through the test TEST under the job name
# $tag-NAME, with orientation LANDSCAPE (0 portrait, 1 landscape) and the document IMAGE.
declare -A submitted
submit_job() {
  submitted[$1]="$*"
  local image=${4:+Z:$4}
  set +e
  (cd "$work" && QV_PRINTER=PDF QV_PRINT_JOB="$tag-$1" QV_PRINT_LANDSCAPE=$3 QV_PRINT_IMAGE=$image timeout 120 wine \
    "$build/tests/printing/test_printing.exe" --gtest_filter="$2" >"$work/gtest-$1.log" 2>&1)
  rc=$?
  set -e
  check "$1: the job was handed to the printer" test "$rc" -eq 0 || tail -5 "$work/gtest-$1.log"
}

# collect_job NAME: waits for the job's PDF and renders its page at 96 dpi, where one page unit
# is one pixel; sets pdf and page (empty when no PDF came).
collect_job() {
  pdf="" page=""
  local attempt
  for attempt in 1 2; do
    # Large pages take the spooler a while, behind whatever else is queued.
    pdf=$(wait_for_pdf "$tag-$1" "$work/start")
    [ -n "$pdf" ] || pdf=$(wait_for_pdf "$tag-$1" "$work/start")
    [ -n "$pdf" ] && break
    # The spooler is shared with other tests, and a restart of it loses the jobs queued.
    if [ "$attempt" = 1 ]; then
      echo "# $1: no PDF after two minutes, printing it once more"
      # shellcheck disable=SC2086
      submit_job ${submitted[$1]}
    fi
  done
  check "$1: a PDF titled $tag-$1 arrived" test -n "$pdf"
  if [ -n "$pdf" ]; then
    mv "$pdf" "$work/$1.pdf"
    pdf="$work/$1.pdf"
    page="$work/$1.png"
    pdftoppm -r 96 -png -singlefile "$pdf" "$work/$1"
  fi
}
px() { convert "$page" -format "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info:; }

# The portrait page: the 960 x 540 image fitted to the area's width at the 20 mm corner.
check_portrait() {
  check "one A4 page" bash -c 'pdfinfo "$1" | grep -q "^Pages: *1$" && pdfinfo "$1" | grep -q "(A4)"' _ "$pdf"
  # The image spans x 75.59 .. 718.11, y 75.59 .. 437.01.
  check "left half is red" test "$(px 200 250)" = 255,0,0
  check "right half is blue" test "$(px 600 400)" = 0,0,255
  check "top-left corner at 20 mm" test "$(px 76 76)/$(px 74 76)/$(px 76 74)" = 255,0,0/255,255,255/255,255,255
  check "right edge at the fitted width" test "$(px 717 300)/$(px 719 300)" = 0,0,255/255,255,255
  check "bottom edge at the fitted height" test "$(px 600 436)/$(px 600 438)" = 0,0,255/255,255,255
  box=$(convert "$page" -fuzz 20% -trim -format '%wx%h%O' info:)
  check "nothing else on the page ($box)" grep -qE '^64[34]x36[23]\+7[56]\+7[56]$' <<<"$box"
}

# A capture of a whole screen: tiles of 1/16 x 1/9 of the picture, alternately dark and
# light, over colours that run from red, blue, green and yellow at the four corners, so that a
# shift, a flip or a wrong scale shows. make_capture FILE WIDTH HEIGHT DPI.
make_capture() {
  convert -size "$2x$3" xc: -sparse-color Bilinear "0,0 #ff2020 $(($2 - 1)),0 #2020ff 0,$(($3 - 1)) #20c020 $(($2 - 1)),$(($3 - 1)) #ffe020" \
    \( -size 16x9 xc: -fx '0.5+0.5*((i+j)%2)' -sample "$2x$3!" \) -compose multiply -composite \
    -density "$4" -units PixelsPerInch "PNG24:$1"
}

# check_capture NAME SOURCE WIDTH_MM: the page shows SOURCE alone, WIDTH_MM wide, its aspect
# kept, at the 20 mm corner.
check_capture() {
  local name=$1 source=$2 width_mm=$3
  check "$name: one page" bash -c 'pdfinfo "$1" | grep -q "^Pages: *1$"' _ "$pdf"
  # Where the page puts the image, in points from the top-left corner of the page as shown.
  local images transform
  images=$(mutool trace "$pdf" 2>/dev/null | grep -c '<fill_image' || true)
  check "$name: one image on the page ($images)" test "$images" -eq 1
  transform=$(mutool trace "$pdf" 2>/dev/null | sed -n 's/.*<fill_image.* transform="\([^"]*\)".*/\1/p' | head -1)
  local sw sh
  read -r sw sh < <(identify -format '%w %h\n' "$source")
  # Within 0.1 mm: the printer places the image on its own device pixels (300 dpi, 0.085 mm).
  check "$name: at the 20 mm corner, $width_mm mm wide ($transform)" python3 - "$transform" "$width_mm" "$sw" "$sh" <<'PY'
import sys
a, b, c, d, e, f = (float(v) for v in sys.argv[1].split())
width_mm, sw, sh = float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
mm = lambda pt: pt * 25.4 / 72
expected = [(mm(e), 20.0), (mm(f), 20.0), (mm(a), width_mm), (mm(d), width_mm * sh / sw), (b, 0), (c, 0)]
sys.exit(0 if all(abs(got - want) <= 0.1 for got, want in expected) else 1)
PY
  # The page as the source would look resampled onto it: the same picture, nothing else. A
  # slight blur of both keeps the renderer's hard tile edges from counting; a shift by 1.5
  # pixels or a scale off by 1 % doubles the difference.
  local pw ph scale
  read -r pw ph < <(identify -format '%w %h\n' "$page")
  scale=$(python3 -c "print($width_mm / 25.4 * 96 / $sw)")
  convert "$source" -alpha off -virtual-pixel white -background white -define "distort:viewport=${pw}x${ph}+0+0" \
    -filter Triangle -distort AffineProjection "$scale,0,0,$scale,75.590546,75.590546" -blur 0x1.5 \
    "PNG24:$scratch/$name-expected.png"
  convert "$page" -alpha off -blur 0x1.5 "PNG24:$scratch/$name-printed.png"
  local rmse
  rmse=$(compare -metric RMSE "$scratch/$name-printed.png" "$scratch/$name-expected.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
  check "$name: pixels match the source resampled (RMSE $rmse)" python3 -c "import sys; sys.exit(0 if float('$rmse') < 0.025 else 1)"
}

make_capture "$scratch/fhd.png" 1920 1080 96
make_capture "$scratch/uhd.png" 3840 2160 192

submit_job xps-portrait XpsPrinter.PrintsWhenAsked 0
submit_job job-portrait Print.PrintsTheDocumentWhenAsked 0
submit_job xps-landscape XpsPrinter.PrintsWhenAsked 1
submit_job fhd-portrait Print.PrintsTheDocumentWhenAsked 0 "$scratch/fhd.png"
submit_job fhd-landscape Print.PrintsTheDocumentWhenAsked 1 "$scratch/fhd.png"
submit_job uhd-portrait Print.PrintsTheDocumentWhenAsked 0 "$scratch/uhd.png"
submit_job uhd-landscape Print.PrintsTheDocumentWhenAsked 1 "$scratch/uhd.png"

collect_job xps-portrait
[ -n "$pdf" ] && check_portrait

# The whole print job over a document: the same page, laid out by the job itself.
collect_job job-portrait
[ -n "$pdf" ] && check_portrait

# Landscape: the area is 257 x 170 mm, so the 960 x 540 image fits unscaled.
collect_job xps-landscape
if [ -n "$pdf" ]; then
  size=$(identify -format '%wx%h' "$page")
  check "landscape page ($size)" grep -qE '^112[23]x79[34]$' <<<"$size"
  check "landscape image unscaled at the corner" \
    test "$(px 76 76)/$(px 74 76)/$(px 1035 614)/$(px 1037 300)/$(px 600 617)" = 255,0,0/255,255,255/0,0,255/255,255,255/255,255,255
fi

# Full-HD and 4K captures through the whole job: too large for the area on both axes, they are
# shrunk to its width, 170 mm in portrait and 257 mm in landscape.
for name in fhd-portrait fhd-landscape uhd-portrait uhd-landscape; do
  collect_job "$name"
  case $name in *portrait) width=170 ;; *) width=257 ;; esac
  [ -n "$pdf" ] && check_capture "$name" "$scratch/${name%%-*}.png" "$width"
done
finish
