#!/usr/bin/env bash
# What a start loads: a run that ends without capturing anything loads none of what only the
# windows, printing or a capture need (the display driver, OLE, the imaging component, the
# common controls and dialogs, the spooler, the shell, Direct2D and DirectWrite); a quick save
# loads what it uses when it first calls it, and no more. Wine's loader trace names every
# module as it is loaded; it goes to a file, since a pipe from Wine hangs.
source "$(dirname "$0")/lib.bash"

# loads ARGS...: runs the program with ARGS in $work; sets rc, and modules to the file names
# of the modules its process loaded, lower case, one a line. The trace names the process of
# each line: Wine's own processes, started with the first program of a server, are left out.
loads() {
  set +e
  (cd "$work" && WINEDEBUG=+pid,+loaddll timeout 120 wine "$exe" "$@" >/dev/null 2>"$scratch/trace")
  rc=$?
  set -e
  local pid
  pid=$(grep -i 'Loaded L"[^"]*quorvane\.exe"' "$scratch/trace" | head -1 | cut -d: -f1)
  modules=$(grep "^${pid:-none}:" "$scratch/trace" | grep -o 'Loaded L"[^"]*"' | sed 's/.*\\//; s/"$//' |
    tr 'A-Z' 'a-z' | sort -u)
}
# none_of NAME...: none of the modules NAME was loaded.
none_of() {
  local name
  for name in "$@"; do grep -qx "$name" <<<"$modules" && return 1; done
  return 0
}
# all_of NAME...: every module NAME was loaded.
all_of() {
  local name
  for name in "$@"; do grep -qx "$name" <<<"$modules" || return 1; done
  return 0
}
named() { grep -x -E "$(tr ' ' '|' <<<"$*")" <<<"$modules" | tr '\n' ' '; }

heavy="winex11.drv ole32.dll oleaut32.dll windowscodecs.dll comctl32.dll comdlg32.dll winspool.drv
  shell32.dll uxtheme.dll d2d1.dll d3d11.dll dxgi.dll dwrite.dll"
windows_only="comctl32.dll comdlg32.dll winspool.drv shell32.dll d2d1.dll d3d11.dll dxgi.dll dwrite.dll"

# --- Nothing to do: the options ask for no output; a request for the running copy that names
# no capture.
for args in "/t" "/i -"; do
  # shellcheck disable=SC2086
  loads $args
  check "'$args' exits 1 ($rc) and its trace names the program's own modules" \
    bash -c '[ "$1" -eq 1 ] && grep -qx quorvane.exe <<<"$2" && grep -qx msvcrt.dll <<<"$2"' _ "$rc" "$modules"
  # Its message is read from the resources and printed through the base library alone.
  check "  it loads neither the user-interface library nor GDI ($(named user32.dll gdi32.dll imm32.dll))" \
    none_of user32.dll gdi32.dll imm32.dll
  # shellcheck disable=SC2086
  check "  it loads none of the display driver, OLE, imaging, controls, printing, shell or Direct2D ($(named $heavy))" \
    none_of $heavy
done

# --- A quick save loads OLE, the display driver and the imaging component as it uses them,
# and nothing that only the windows or printing use.
loads /s shot.png
check "/s shot.png exits 0 ($rc) with a PNG written" \
  bash -c '[ "$1" -eq 0 ] && [ "$(identify -format %m "$2" 2>/dev/null)" = PNG ]' _ "$rc" "$work/shot.png"
check "  it loaded OLE, the display driver and the imaging component on the way" \
  all_of ole32.dll winex11.drv windowscodecs.dll
# shellcheck disable=SC2086
check "  and none of the controls, dialogs, spooler, shell or Direct2D ($(named $windows_only))" \
  none_of $windows_only

finish
