#!/usr/bin/env bash
# A print on the PDF printer: the job arrives under the job name, and its page shows the image
# at the 20 mm corner with the fitted size.
source "$(dirname "$0")/lib.bash"

job=Quorvane
# Prints the fixture through the test $1 with orientation $2 (0 portrait, 1 landscape); sets
# pdf to its output.
print_job() {
  pdf=""
  touch "$work/start"
  sleep 1  # file times have one-second steps
  set +e
  (cd "$work" && QV_PRINTER=PDF QV_PRINT_JOB=$job QV_PRINT_LANDSCAPE=$2 timeout 120 wine \
    "$build/tests/printing/test_printing.exe" --gtest_filter="$1" >"$work/gtest.log" 2>&1)
  rc=$?
  set -e
  check "$1: the job was handed to the printer" test "$rc" -eq 0
  # The spooler converts in the background.
  pdf=$(wait_for_pdf "$job" "$work/start")
  check "a PDF titled $job arrived" test -n "$pdf"
  if [ -n "$pdf" ]; then
    mv "$pdf" "$work/job.pdf"
    pdf="$work/job.pdf"
    pdftoppm -r 96 -png -singlefile "$pdf" "$work/page"
  fi
}
px() { convert "$work/page.png" -format "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info:; }

# The portrait page: the 960 x 540 image fitted to the area's width at the 20 mm corner.
check_portrait() {
  check "one A4 page" bash -c 'pdfinfo "$1" | grep -q "^Pages: *1$" && pdfinfo "$1" | grep -q "(A4)"' _ "$pdf"
  # At 96 dpi one page unit is one pixel: the image spans x 75.59 .. 718.11, y 75.59 .. 437.01.
  check "left half is red" test "$(px 200 250)" = 255,0,0
  check "right half is blue" test "$(px 600 400)" = 0,0,255
  check "top-left corner at 20 mm" test "$(px 76 76)/$(px 74 76)/$(px 76 74)" = 255,0,0/255,255,255/255,255,255
  check "right edge at the fitted width" test "$(px 717 300)/$(px 719 300)" = 0,0,255/255,255,255
  check "bottom edge at the fitted height" test "$(px 600 436)/$(px 600 438)" = 0,0,255/255,255,255
  box=$(convert "$work/page.png" -fuzz 20% -trim -format '%wx%h%O' info:)
  check "nothing else on the page ($box)" grep -qE '^64[34]x36[23]\+7[56]\+7[56]$' <<<"$box"
}

print_job XpsPrinter.PrintsWhenAsked 0
[ -n "$pdf" ] && check_portrait

# The whole print job over a document: the same page, laid out by the job itself.
print_job Print.PrintsTheDocumentWhenAsked 0
[ -n "$pdf" ] && check_portrait

# Landscape: the area is 257 x 170 mm, so the 960 x 540 image fits unscaled.
print_job XpsPrinter.PrintsWhenAsked 1
if [ -n "$pdf" ]; then
  size=$(identify -format '%wx%h' "$work/page.png")
  check "landscape page ($size)" grep -qE '^112[23]x79[34]$' <<<"$size"
  check "landscape image unscaled at the corner" \
    test "$(px 76 76)/$(px 74 76)/$(px 1035 614)/$(px 1037 300)/$(px 600 617)" = 255,0,0/255,255,255/0,0,255/255,255,255/255,255,255
fi
finish
