# Shared by the end-to-end scripts: sourced, never run. $1 is the build directory, $2 the
# source directory. DISPLAY, WINEPREFIX and cupsd come from tools/check.
set -euo pipefail
build=$1
src=$2
exe="$build/quorvane.exe"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

# Runs quorvane.exe with the arguments in $work; sets rc.
qv() {
  set +e
  (cd "$work" && timeout 120 wine "$exe" "$@" >/dev/null 2>&1)
  rc=$?
  set -e
}

check() {  # check DESCRIPTION COMMAND...: one verdict line per case
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); echo "ok   - $what"
  else failures=$((failures + 1)); echo "FAIL - $what"; fi
}

# Paints a deterministic pattern over the whole X screen (the root window's background).
paint_root() {
  local geometry
  geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
  convert -size "$geometry" -seed "${1:-7}" plasma:fractal -depth 8 "PNG24:$work/pattern.png"
  display -window root "$work/pattern.png" >/dev/null 2>&1 || true
}

# Pixel difference count between two images (0 = identical), alpha ignored.
pixel_diff() {
  compare -metric AE <(convert "$1" -alpha off png:-) <(convert "$2" -alpha off png:-) null: 2>&1 || true
}

finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
