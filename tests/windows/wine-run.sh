#!/usr/bin/env bash
# wine-run.sh PREFIX DLL_FOLDER PROGRAM [ARGUMENTS...]
# Runs a Windows program under Wine in the project's own prefix, with DLL_FOLDER on the DLL
# search path, on the current X display or, without one, on a private Xvfb display for the run.
set -u
prefix=$1 dll_folder=$2
shift 2

missing=()
command -v wine >/dev/null || missing+=(wine wine32:i386)
command -v Xvfb >/dev/null || missing+=(xvfb)
[ -e /usr/lib/i386-linux-gnu/libGL.so.1 ] || missing+=(libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386)
if [ ${#missing[@]} -gt 0 ]; then
  echo "wine-run: missing packages: ${missing[*]} (scripts/setup installs them as root)" >&2
  exit 1
fi

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="Z:${dll_folder//\//\\}"
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 -u "$display_fd" display_number || { echo "wine-run: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$display_number"
fi
wine "$@"
status=$?
if [ -n "$xvfb_pid" ]; then
  wineserver -k  # its processes hold the display; the Wine tests never run side by side
  kill "$xvfb_pid" 2>/dev/null
fi
exit $status
