#!/usr/bin/env bash
# Each drawing tool used once in the view on a capture of the screen: the quick save shows the
# ellipse, the line, the arrow with its head at its end, the pen's path and the translucent
# marker where they were drawn, and every pixel away from them as the capture took it.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/interactive.bash"

keep_wine_server
trap 'kill "$keeper" 2>/dev/null; qv_stop; rm -rf "$work" "$scratch"' EXIT
# True when pixel ($2, $3) of $1 is within 3 of the colour $4 ("r,g,b").
near() {
  local got want
  IFS=, read -r -a got <<<"$(rgb "$1" "$2" "$3")"
  IFS=, read -r -a want <<<"$4"
  [ "${#got[@]}" = 3 ] || return 1
  for c in 0 1 2; do
    [ $((got[c] - want[c])) -le 3 ] && [ $((want[c] - got[c])) -le 3 ] || return 1
  done
}
# near FILE X Y COLOUR [X Y COLOUR ...]: every one of the pixels near its colour.
all_near() {
  local file=$1; shift
  while [ $# -ge 3 ]; do near "$file" "$1" "$2" "$3" || return 1; shift 3; done
}
# The left button dragged in the view through the image points given as x,y pairs (at 100 %,
# not scrolled, image and view points are the same).
view_path() {
  local vl vt vr vb x y first=1
  IFS=, read -r vl vt vr vb < <(state view) || return 1
  for point in "$@"; do
    IFS=, read -r x y <<<"$point"
    xdotool mousemove $((vl + x)) $((vt + y)); sleep 0.3
    if [ "$first" = 1 ]; then xdotool mousedown 1; sleep 0.3; first=0; fi
  done
  sleep 0.3
  xdotool mouseup 1; sleep 0.8
}

# A flat grey screen, so that each colour is known exactly.
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
convert -size "$geometry" xc:'#d0d0d0' -depth 8 "PNG24:$scratch/grey.png"
display -window root "$scratch/grey.png" >/dev/null 2>&1 || true
grey=208,208,208

qv_start
check "the main window opens" shown "$main"
# 120 pixels taller, upwards: the lowest strokes lie below the first window's view, which the
# toolbar's two rows leave 194 pixels high.
IFS=, read -r l t r b < <(state rect) || true
wine "$testwin" move "$main" "$main" "$l" $((t - 120)) $((r - l)) $((b - t + 120)) >/dev/null 2>&1 || true
keys ctrl+F12
check "Ctrl+F12 captures the screen ($(state status))" wait_until 30 status_is "${geometry/x/ x } (96 dpi)"
# A quick save clears the image: what the capture took is the screen shown.
before=$scratch/grey.png

keys o; view_path 20,20 70,50 120,80
keys l; view_path 150,20 200,50 250,80
keys a; view_path 20,120 110,120 200,120
keys p; view_path 20,200 70,230 120,200
keys h; view_path 150,200 200,200 250,200
# Taken before the quick save, which empties the view.
screenshot editor-shapes
quick_save; after=$saved
check "a quick save after the drawing" test -s "$after"
red=255,0,0
check "the ellipse's left and top ($(rgb "$after" 20 50) $(rgb "$after" 70 20))" \
  all_near "$after" 20 50 "$red" 70 20 "$red"
check "  with its middle untouched ($(rgb "$after" 70 50))" near "$after" 70 50 "$grey"
check "the line through its middle ($(rgb "$after" 200 50))" near "$after" 200 50 "$red"
check "the arrow's shaft ($(rgb "$after" 100 120)), 4 pixels wide ($(rgb "$after" 100 126))" \
  all_near "$after" 100 120 "$red" 100 126 "$grey"
check "  and its head, wider, at the end ($(rgb "$after" 184 124) $(rgb "$after" 184 116))" \
  all_near "$after" 184 124 "$red" 184 116 "$red"
check "  nothing beyond its point ($(rgb "$after" 204 120))" near "$after" 204 120 "$grey"
check "the pen along its path ($(rgb "$after" 45 215))" near "$after" 45 215 "$red"
# Red at 0.4 over the grey: the grey still shows through.
check "the marker translucent over the grey ($(rgb "$after" 200 200))" near "$after" 200 200 227,125,125
check "  12 pixels wide ($(rgb "$after" 200 204) $(rgb "$after" 200 210))" \
  all_near "$after" 200 204 227,125,125 200 210 "$grey"

# Edges that slant are blends of red and grey, not a staircase of the two.
edge_colours=$(convert "$after" -crop 130x90+0+0 +repage -unique-colors -format '%w' info: 2>/dev/null || echo 0)
check "the ellipse's edges are soft ($edge_colours colours around it)" test "$edge_colours" -gt 3
# Away from the shapes' boxes (their strokes and the marker's width around them) nothing moved.
mask="-fill black -draw 'rectangle 0,0 270,250'"
eval convert "$before" $mask "PNG24:$scratch/before-masked.png"
eval convert "$after" $mask "PNG24:$scratch/after-masked.png"
check "and every pixel away from them is as captured ($(pixel_diff "$scratch/before-masked.png" "$scratch/after-masked.png"))" \
  test "$(pixel_diff "$scratch/before-masked.png" "$scratch/after-masked.png")" = 0
changed=$(pixel_diff "$before" "$after")
check "  while the drawing changed pixels ($changed)" test "$changed" -gt 1000
finish
