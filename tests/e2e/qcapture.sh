#!/usr/bin/env bash
# The quick capture of the real quorvane.exe: what it saves, prints and copies, compared with
# what the X screen shows, and the cases that must end with 1 and leave nothing behind.
source "$(dirname "$0")/lib.bash"

keep_wine_server
magic() { od -An -tx1 -N4 "$1" | tr -d ' \n'; }
clipboard_png() {  # the X clipboard's image as $1, if it holds one
  xclip -selection clipboard -t image/bmp -o >"$scratch/clip.bmp" 2>/dev/null &&
    convert "$scratch/clip.bmp" -alpha off "PNG24:$1"
}
# Only the files named, and nothing else, are in $work.
only_files() {
  [ "$(cd "$work" && ls -A | sort | tr '\n' ' ')" = "$*" ]
}
clean() { (cd "$work" && ls -A | xargs -r rm -rf); }

# --- The whole screen into the current directory.
paint_root 7
qv /s shot.png
import -window root "$scratch/screen.png"
check "/s shot.png exits 0" test "$rc" -eq 0
check "shot.png is in the current directory" test -f "$work/shot.png"
check "shot.png is a 24-bit PNG" test "$(identify -format '%[channels] %z' "$work/shot.png" 2>/dev/null)" = "srgb 8"
check "shot.png equals the X screen ($(pixel_diff "$work/shot.png" "$scratch/screen.png") pixels differ)" \
  test "$(pixel_diff "$work/shot.png" "$scratch/screen.png")" = 0
clean

# --- Nothing to do, or not the save option: 1, nothing written.
for args in "/t" "/s" "/S x.png" "/t /z 50" "x.png"; do
  # shellcheck disable=SC2086
  qv $args
  check "'$args' exits 1 and writes nothing" bash -c '[ "$1" -eq 1 ] && [ -z "$(ls -A "$2")" ]' _ "$rc" "$work"
done

# --- The top window: a pattern window of known size.
wine "$testwin" show 200 150 160 120 QvShot >/dev/null 2>&1 &
for _ in $(seq 100); do xdotool search --name QvShot >/dev/null 2>&1 && break; sleep 0.2; done
sleep 1

for z in "1000:640x480" "10:80x60" "abc:80x60" " 150 :240x180" "400:640x480" "50:80x60" \
  "99999999999:640x480" "(150):80x60" "-150:80x60"; do
  value=${z%:*}
  qv -t /z "$value" /s z.png
  check "zoom '$value' saves $(size "$work/z.png"), want ${z##*:}" \
    bash -c '[ "$1" -eq 0 ] && [ "$2" = "$3" ]' _ "$rc" "$(size "$work/z.png")" "${z##*:}"
  rm -f "$work/z.png"
done

# --- The container follows the extension, case-sensitively; the name is kept.
for f in "a.jpeg:ffd8ffe0" "b.jpg:ffd8ffe0" "c.tif:49492a00" "d.tiff:49492a00" "e.bmp:424d" \
  "f.png:89504e47" "g.JPG:89504e47" "noext:89504e47" "h.gif:89504e47" "i․jpg:89504e47"; do
  name=${f%:*}
  want=${f##*:}
  qv -t /s "$name"
  got=$(magic "$work/$name" 2>/dev/null || true)
  check "$name holds ${want} data (got ${got:-nothing}, exit $rc)" \
    bash -c '[ "$1" -eq 0 ] && [ "${2:0:${#3}}" = "$3" ]' _ "$rc" "$got" "$want"
done
check "every file is 24-bit without alpha" \
  bash -c 'for f in "$@"; do [ "$(identify -format "%[channels]" "$f" 2>/dev/null)" = srgb ] || exit 1; done' _ \
  "$work/c.tif" "$work/e.bmp" "$work/f.png" "$work/noext"
clean
qv -t /s photo.wdp
if [ "$rc" -eq 0 ]; then
  check "photo.wdp is HD Photo" test "$(magic "$work/photo.wdp")" = 4949bc01
else
  check "no HD Photo encoder: exit 1 and no file" bash -c '[ "$1" -eq 1 ] && [ ! -e "$2" ]' _ "$rc" "$work/photo.wdp"
  check "no temporary file left" only_files
fi

# --- %TEMP% is expanded at start-up and lands in Wine's temporary directory.
name="qv-temp-$$.png"
qv /t /s "%TEMP%\\$name"
found=$(find "$WINEPREFIX/drive_c" -name "$name" 2>/dev/null | head -n 1)
check "%TEMP% save exits 0 and lands in Temp (${found:-nowhere})" \
  bash -c '[ "$1" -eq 0 ] && [[ "$2" == */Temp/"$3" ]]' _ "$rc" "$found" "$name"
[ -n "$found" ] && rm -f "$found"

# --- A smaller image over a larger file leaves exactly the new file.
qv -t /s ref.png
head -c 3000000 /dev/urandom >"$work/big.png"
qv -t /s big.png
check "save over a larger file leaves exactly the new PNG" cmp -s "$work/ref.png" "$work/big.png"
clean

# --- Missing folders and unwritable paths: 1, nothing created.
qv -t /s "nodir\\x.png"
check "a missing folder gives 1 and creates nothing" bash -c '[ "$1" -eq 1 ] && [ ! -e "$2/nodir" ]' _ "$rc" "$work"
qv -t /s 'Z:\proc\qv.png'
check "an unwritable path gives 1 and creates nothing" bash -c '[ "$1" -eq 1 ] && [ ! -e /proc/qv.png ]' _ "$rc"
check "no temporary file left in the current directory" only_files

# --- Long folders: the save works whatever the folder's length and leaves only the file.
# A folder in $work whose Windows path is $1 characters long (components of at most 100).
long_folder() {
  local dir=$work rest n
  rest=$(( $1 - ${#work} - 2 ))  # "Z:" and the path with backslashes
  while [ "$rest" -gt 0 ]; do
    n=$(( rest - 1 > 100 ? 100 : rest - 1 ))
    [ $(( rest - n - 1 )) -eq 1 ] && n=$(( n - 1 ))
    dir="$dir/$(printf 'd%.0s' $(seq "$n"))"
    rest=$(( rest - n - 1 ))
  done
  mkdir -p "$dir"
  echo "$dir"
}
windows() { local p=${1//\//\\}; echo "Z:$p"; }
paint_root 11
for length in 245 255 300; do
  folder=$(long_folder "$length")
  qv /s "$(windows "$folder")\\shot.png"
  import -window root "$scratch/screen.png"
  check "a $length-character folder ($(( ${#folder} + 2 )) measured): exit 0 ($rc)" test "$rc" -eq 0
  check "  the screen is saved there ($(pixel_diff "$folder/shot.png" "$scratch/screen.png") pixels differ)" \
    test "$(pixel_diff "$folder/shot.png" "$scratch/screen.png")" = 0
  check "  and nothing else is ($(ls -A "$folder" | tr '\n' ' '))" test "$(ls -A "$folder")" = shot.png
  # A save that fails once the temporary file exists (the name is a folder) leaves nothing.
  mkdir "$folder/taken"
  qv /s "$(windows "$folder")\\taken"
  check "  a failed save there: exit 1 and no temporary file ($(ls -A "$folder" | tr '\n' ' '))" \
    bash -c '[ "$1" -eq 1 ] && [ "$(ls -A "$2" | tr "\n" " ")" = "shot.png taken " ]' _ "$rc" "$folder"
done
clean

# --- Run from a folder deeper than 260 characters: the module path is read in full.
deep=$(long_folder 280)
cp "$exe" "$deep/quorvane.exe"
set +e
(cd "$work" && timeout 60 wine "$deep/quorvane.exe" /s deep.png >/dev/null 2>&1)
rc=$?
set -e
check "run from a $(( ${#deep} + 2 ))-character folder: exit 0 ($rc) and the file saved" \
  bash -c '[ "$1" -eq 0 ] && [ -f "$2/deep.png" ]' _ "$rc" "$work"
clean

# --- -t -z 50 -c: the top window at half size on the X clipboard, topmost only for the grab.
import -window root -crop 160x120+200+150 +repage "$scratch/win.png"
qv -t -z 50 -c
check "-t -z 50 -c exits 0" test "$rc" -eq 0
if clipboard_png "$scratch/clip.png"; then
  check "the clipboard holds the window at half size ($(size "$scratch/clip.png"))" test "$(size "$scratch/clip.png")" = 80x60
  # The pattern's 8 x 8 cells are uniform, so a half-size copy of any method is the box average.
  convert "$scratch/win.png" -filter box -resize 50% "$scratch/half.png"
  check "the clipboard's pixels are the window's, halved" test "$(pixel_diff "$scratch/clip.png" "$scratch/half.png")" = 0
else
  check "the X clipboard holds an image" false
fi
style=$(wine "$testwin" exstyle QvShot 2>/dev/null | tr -d '\r')
check "the window is not topmost after the grab (style $style)" test "$(( 16#$style & 8 ))" -eq 0
# A window that was topmost already stays so.
wine "$testwin" topmost QvShot >/dev/null 2>&1 || true
qv -t -c
style=$(wine "$testwin" exstyle QvShot 2>/dev/null | tr -d '\r')
check "a topmost window stays topmost (style $style)" bash -c '[ "$1" -eq 0 ] && [ $(( 16#$2 & 8 )) -ne 0 ]' _ "$rc" "$style"
wine "$testwin" close QvShot >/dev/null 2>&1 || true
sleep 1
clean

# --- Save, print and copy: the file, a PDF page and the clipboard.
touch "$work/start"
sleep 1
set +e
(cd "$work" && timeout 120 wine "$exe" /s x.png /p /c >/dev/null 2>"$scratch/spc.err")
rc=$?
set -e
check "/s x.png /p /c exits 0 ($rc, '$(tr -d '\r' <"$scratch/spc.err")')" test "$rc" -eq 0
check "x.png written" test -f "$work/x.png"
pdf=$(wait_for_pdf Quorvane "$work/start")
check "a PDF page of job Quorvane arrived" test -n "$pdf"
[ -n "$pdf" ] && check "it has one page" bash -c 'pdfinfo "$1" | grep -q "^Pages: *1$"' _ "$pdf"
[ -n "$pdf" ] && rm -f "$pdf"
if clipboard_png "$scratch/clip.png"; then
  check "the clipboard holds the saved image" test "$(pixel_diff "$scratch/clip.png" "$work/x.png")" = 0
else
  check "the X clipboard holds an image" false
fi
clean

# --- Printing fails (no printer at all): the file exists, the clipboard is untouched, exit 1.
printf 'untouched' | xclip -selection clipboard >/dev/null 2>&1
noprinter="$scratch/noprinter-prefix"
set +e
(cd "$work" && WINEPREFIX=$noprinter CUPS_SERVER=/nonexistent/cups.sock timeout 300 wine "$exe" /s y.png /p /c \
  >/dev/null 2>"$scratch/noprinter.err")
rc=$?
set -e
# The fresh prefix's set-up may say things of its own: the program's line is the one of its name.
said=$(tr -d '\r' <"$scratch/noprinter.err" | grep '^Quorvane:' || true)
check "no printer: exit 1" test "$rc" -eq 1
check "no printer: one line on standard error says that printing failed for want of a printer ('$said')" \
  bash -c '[ "$(printf "%s\n" "$1" | wc -l)" -eq 1 ] && [[ "$1" == Quorvane:*印刷できませんでした*プリンターが設定されていません* ]]' _ "$said"
check "no printer: the file is saved" test -f "$work/y.png"
check "no printer: the clipboard is untouched" test "$(xclip -selection clipboard -o 2>/dev/null)" = untouched
WINEPREFIX=$noprinter wineserver -k 2>/dev/null || true

finish
