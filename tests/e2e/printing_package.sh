#!/usr/bin/env bash
# The print package as independent tools see it: the container's parts and markup with unzip,
# the rendered page with an XPS reader that none of the program's code wrote.
source "$(dirname "$0")/lib.bash"

xps="$work/package.xps"
set +e
(cd "$work" && QV_XPS_OUT="Z:$xps" timeout 120 wine "$build/tests/printing/test_printing.exe" \
  --gtest_filter=XpsPackage.ContainerHoldsExactlyThePackageParts >"$work/gtest.log" 2>&1)
rc=$?
set -e
check "the package was written" test "$rc" -eq 0 -a -s "$xps"

check "the container passes unzip's test" unzip -tq "$xps"
unzip -Z1 "$xps" | sort >"$work/names"
cat >"$work/expected" <<'NAMES'
Documents/1/FixedDocument.fdoc
Documents/1/Metadata/Page1_PT.xml
Documents/1/Metadata/thumbnail.png
Documents/1/Pages/1.fpage
Documents/1/Pages/_rels/1.fpage.rels
Documents/1/Resources/Images/ss.png
FixedDocumentSequence.fdseq
[Content_Types].xml
_rels/.rels
NAMES
check "exactly the package's part names" diff -u <(sort "$work/expected") "$work/names"

page=$(unzip -p "$xps" Documents/1/Pages/1.fpage)
has() { grep -qF -- "$1" <<<"$page"; }
check "page size is A4 in 1/96 inch" has 'Width="793.7008" Height="1122.5197"'
check "page language is a locale name" grep -qE 'xml:lang="[a-z]{2,3}(-[A-Za-z0-9]+)*"' <<<"$page"
check "canvas moves to the 20 mm corner" has 'RenderTransform="1,0,0,1,75.590546,75.590546"'
check "viewbox is the image's own size" has 'Viewbox="0,0,960,540"'
check "viewport is the fitted size" has 'Viewport="0,0,642.5197,361.41736"'
check "the path is a closed filled rectangle" has '<PathFigure StartPoint="0,0" IsClosed="true" IsFilled="true">'
check "no segment is stroked" test "$(grep -o 'IsStroked="false"' <<<"$page" | wc -l)" -eq 3
check "no stroke brush" bash -c '! grep -q Stroke= <<<"$1"' _ "$page"
rels=$(unzip -p "$xps" Documents/1/Pages/_rels/1.fpage.rels)
check "the page links its print ticket" grep -qF 'xps/2005/06/printticket" Target="/Documents/1/Metadata/Page1_PT.xml"' <<<"$rels"
check "the package links its thumbnail" grep -qF 'metadata/thumbnail" Target="/Documents/1/Metadata/thumbnail.png"' \
  <(unzip -p "$xps" _rels/.rels)
check "the image part is the PNG" cmp <(unzip -p "$xps" Documents/1/Resources/Images/ss.png) \
  "$src/tests/printing/fixtures/wide-96dpi.png"

# At 96 dpi one page unit is one pixel: the image must cover 642.5 x 361.4 from (75.6, 75.6).
mutool draw -q -r 96 -o "$work/page.png" "$xps" 1 2>"$work/mutool.log"
check "mutool renders the page" test -s "$work/page.png"
size=$(identify -format '%wx%h' "$work/page.png")
check "rendered page is A4 ($size)" grep -qE '^79[34]x112[23]$' <<<"$size"
px() { convert "$work/page.png" -format "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info:; }
# The image spans x 75.59 .. 718.11 and y 75.59 .. 437.01; pixels wholly inside or outside.
check "left half is red" test "$(px 200 250)" = 255,0,0
check "right half is blue" test "$(px 600 400)" = 0,0,255
check "top-left corner starts at 20 mm" test "$(px 76 76)/$(px 74 76)/$(px 76 74)" = 255,0,0/255,255,255/255,255,255
check "right edge at the fitted width" test "$(px 717 300)/$(px 719 300)" = 0,0,255/255,255,255
check "bottom edge at the fitted height" test "$(px 600 436)/$(px 600 438)" = 0,0,255/255,255,255
check "nothing else on the page" test "$(convert "$work/page.png" -fuzz 20% -trim -format '%wx%h%O' info:)" = 644x362+75+75
finish
