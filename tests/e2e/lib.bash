# Shared by the end-to-end scripts: sourced, never run. $1 is the build directory, $2 the
# source directory. DISPLAY, WINEPREFIX and cupsd come from tools/check.
set -euo pipefail
build=$1
src=$2
exe="$build/quorvane.exe"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-e2e.XXXXXX")
# The helpers' own files, kept out of the folder the program writes into.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-e2e-scratch.XXXXXX")
trap 'rm -rf "$work" "$scratch"' EXIT
failures=0
passes=0

# Runs quorvane.exe with the arguments in $work; sets rc.
qv() {
  set +e
  (cd "$work" && timeout 120 wine "$exe" "$@" >/dev/null 2>&1)
  rc=$?
  set -e
}

# Reads of the clipboard (xclip -o) are bounded, and tried once more after a stall: a read
# answered by Wine stalled once for 8 minutes on a loaded machine, and ended when other
# clipboard requests came. Writes (xclip -i) are left as they are, since they serve in the
# background.
xclip() {
  local arg reading=0 status=0 out
  for arg; do [ "$arg" = -o ] && reading=1; done
  if [ "$reading" = 0 ]; then command xclip "$@"; return; fi
  out=$(mktemp "$scratch/xclip.XXXXXX")
  timeout 20 xclip "$@" >"$out" || status=$?
  if [ "$status" = 124 ]; then status=0; timeout 40 xclip "$@" >"$out" || status=$?; fi
  cat "$out"; rm -f "$out"
  return "$status"
}

# The colour of pixel (x, y) of image $1 as "r,g,b", and its size as WxH.
rgb() { convert "$1" -alpha off -crop "1x1+$2+$3" +repage -depth 8 -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info: 2>/dev/null; }
size() { identify -format '%wx%h' "$1" 2>/dev/null; }

check() {  # check DESCRIPTION COMMAND...: one verdict line per case
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); echo "ok   - $what"
  else failures=$((failures + 1)); echo "FAIL - $what"; fi
}

# Paints a deterministic pattern over the whole X screen (the root window's background).
paint_root() {
  local geometry
  geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
  convert -size "$geometry" -seed "${1:-7}" plasma:fractal -depth 8 "PNG24:$scratch/pattern.png"
  display -window root "$scratch/pattern.png" >/dev/null 2>&1 || true
}

# Pixel difference count between two images (0 = identical), alpha ignored.
pixel_diff() {
  # ImageMagick's policy forbids reading /dev/fd, so the copies go through files.
  convert "$1" -alpha off "PNG24:$scratch/diff-a.png" && convert "$2" -alpha off "PNG24:$scratch/diff-b.png" &&
    compare -metric AE "$scratch/diff-a.png" "$scratch/diff-b.png" null: 2>&1 || true
}

# The folders cups-pdf writes into: its Out directory (the job owner's home by default) or
# ANONYMOUS.
pdf_dirs() {
  local out
  out=$(awk '$1 == "Out" {print $2}' /etc/cups/cups-pdf.conf 2>/dev/null || true)
  out=${out//\$\{HOME\}/$HOME}
  for d in "$out" "$HOME/PDF" /var/spool/cups-pdf/ANONYMOUS; do [ -n "$d" ] && echo "$d"; done
}

# wait_for_pdf TITLE MARKER: the PDF titled TITLE that is newer than the file MARKER, once the
# spooler has converted it (at most 60 s); prints its path, or nothing.
wait_for_pdf() {
  local dirs f
  mapfile -t dirs < <(pdf_dirs)
  for _ in $(seq 120); do
    for f in $(find "${dirs[@]}" -maxdepth 1 -name "$1*.pdf" -newer "$2" 2>/dev/null); do
      if [ "$(pdfinfo "$f" 2>/dev/null | awk -F': *' '$1 == "Title" {print $2}')" = "$1" ]; then
        echo "$f"; return 0
      fi
    done
    sleep 0.5
  done
}

# Keeps the wine server up until the script ends. Clipboard data outlives the process that set
# it only while the server runs, and "wineserver -p" cannot make a server that is already
# running (other tests share the prefix) persistent: a Wine process that just waits can.
keep_wine_server() {
  wine "$build/tests/e2e/qvtestwin.exe" sleep 900 >/dev/null 2>&1 &
  keeper=$!
  trap 'kill "$keeper" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
}

testwin="$build/tests/e2e/qvtestwin.exe"

# wait_until SECONDS COMMAND...: polls COMMAND every 0.2 s until it succeeds; false after SECONDS.
wait_until() {
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

# Saves the X screen, or its part WxH+X+Y, as build/screenshots/NAME.png for a reader to look at.
screenshot() {
  mkdir -p "$build/screenshots"
  if [ -n "${2:-}" ]; then
    import -window root -crop "$2" +repage "$build/screenshots/$1.png"
  else
    import -window root "$build/screenshots/$1.png"
  fi
}

# The X window id of the visible window titled exactly TITLE, or nothing.
x_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }

# WxH+X+Y of the visible window titled exactly TITLE.
x_geometry() {
  local id
  id=$(x_window "$1") || return 1
  [ -n "$id" ] || return 1
  xdotool getwindowgeometry --shell "$id" | awk -F= '{v[$1]=$2} END {print v["WIDTH"] "x" v["HEIGHT"] "+" v["X"] "+" v["Y"]}'
}

# Drops the files on the screen at X Y as the X desktop does (XDND, text/uri-list).
drop_files() { python3 "$src/tests/e2e/xdnd_drop.py" "$@"; }

# inspect CLASS TITLE [KEY]: what qvtestwin reads of a Wine window from outside, all lines, or
# the value of KEY. Bounded: a window that stops answering fails it.
inspect() {
  local out
  out=$(timeout 60 wine "$testwin" inspect "$1" "$2" 2>/dev/null | tr -d '\r') || return 1
  if [ -n "${3:-}" ]; then awk -F= -v k="$3" '$1 == k {sub(/^[^=]*=/, ""); print}' <<<"$out"; else echo "$out"; fi
}

finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
