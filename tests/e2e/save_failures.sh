#!/usr/bin/env bash
# The quick capture saving where it cannot: a read-only folder, a full disk, names that Windows
# forbids. Each ends with 1, leaves no partial or temporary file, and leaves a file already at
# the target as it was. The read-only folder and the full disk are small tmpfs mounts when the
# machine allows mounting (as root); otherwise the folder is made read-only by its mode and the
# full disk is skipped, each saying so.
source "$(dirname "$0")/lib.bash"

windows() { local p=${1//\//\\}; echo "Z:$p"; }
listing() { ls -A "$1" | tr '\n' ' '; }
mounts=()
unmount_all() { for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done; rm -rf "$work" "$scratch"; }
trap unmount_all EXIT
mount_tmpfs() {  # mount_tmpfs DIR SIZE: true when DIR is now a tmpfs of that size
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2" tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
}

# A screen that compresses badly, in an X window of its own, so that no capture fits the
# space left on the full disk.
paint_root 3
display -geometry +0+0 -borderwidth 0 "$scratch/pattern.png" >/dev/null 2>&1 &
viewer=$!
trap 'kill "$viewer" 2>/dev/null; unmount_all' EXIT
sleep 2
convert -size 64x48 xc:orange "PNG24:$scratch/keep.png"
convert -size 64x48 xc:orange -compress none "$scratch/keep.tif"

# --- A read-only folder, with a file already there.
ro="$work/readonly"
if mount_tmpfs "$ro" 4m; then
  cp "$scratch/keep.png" "$ro/keep.png"
  mount -o remount,ro "$ro"
  how="a read-only tmpfs mount"
else
  mkdir -p "$ro"
  cp "$scratch/keep.png" "$ro/keep.png"
  chmod 555 "$ro"
  how="a folder of mode 555"
fi
echo "     (read-only folder: $how)"
if touch "$ro/probe" 2>/dev/null; then
  rm -f "$ro/probe"
  echo "SKIP - the read-only folder is writable here (root without mounts)"
else
  for name in keep.png new.png new.bmp; do
    qv /s "$(windows "$ro/$name")"
    check "read-only folder, $name: exit 1 ($rc)" test "$rc" -eq 1
  done
  check "  keep.png unchanged" cmp -s "$ro/keep.png" "$scratch/keep.png"
  check "  nothing else there ($(listing "$ro"))" test "$(listing "$ro")" = "keep.png "
fi

# --- A full disk: a tmpfs of 8 MiB with 32 KiB left, less than any capture of the screen
# takes in any format, and a PNG and a TIFF already there.
full="$work/full"
if mount_tmpfs "$full" 8m; then
  echo "     (full disk: an 8 MiB tmpfs mount, 32 KiB free)"
  cp "$scratch/keep.png" "$scratch/keep.tif" "$full/"
  avail=$(df -B1 --output=avail "$full" | tail -n 1)
  head -c $(( avail - 32768 )) /dev/zero >"$full/filler" 2>/dev/null || true
  for name in keep.png keep.tif new.png new.tif new.bmp new.jpg; do
    qv /s "$(windows "$full/$name")"
    check "full disk, $name: exit 1 ($rc)" test "$rc" -eq 1
  done
  check "  keep.png unchanged" cmp -s "$full/keep.png" "$scratch/keep.png"
  check "  keep.tif unchanged" cmp -s "$full/keep.tif" "$scratch/keep.tif"
  check "  nothing else there ($(listing "$full"))" test "$(listing "$full")" = "filler keep.png keep.tif "
  # With room again the same saves work: the failures above were the disk's.
  rm -f "$full/filler"
  for name in keep.png keep.tif; do
    qv /s "$(windows "$full/$name")"
    check "  with room again, $name is saved: exit 0 ($rc)" bash -c '[ "$1" -eq 0 ] && ! cmp -s "$2" "$3"' _ "$rc" \
      "$full/$name" "$scratch/$name"
  done
else
  echo "SKIP - full disk: this machine allows no tmpfs mount"
fi

# --- Names that Windows forbids, with a file of the plain name beside them.
names="$work/names"
mkdir -p "$names"
cp "$scratch/keep.png" "$names/keep.png"
for name in 'a<b.png' 'a>b.png' 'a"b.png' 'a|b.png' 'a?b.png' 'a*b.png' 'sub\'; do
  qv /s "$(windows "$names")\\$name"
  check "forbidden name '$name': exit 1 ($rc)" test "$rc" -eq 1
done
check "  keep.png unchanged" cmp -s "$names/keep.png" "$scratch/keep.png"
check "  nothing else there ($(listing "$names"))" test "$(listing "$names")" = "keep.png "

finish
