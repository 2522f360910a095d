#!/usr/bin/env bash
# run-under-wine.sh PREFIX PROGRAM [ARGUMENTS...]
# Runs a Windows program under Wine in the Wine prefix PREFIX, made on first use so that a
# crashing program ends instead of waiting on Wine's crash dialog. Without an X display it runs
# on an Xvfb display of its own, and stops that display and the prefix's Wine processes after.
# Each run starts the prefix's Wine server anew: a desktop left by a run on another display, or
# on none, would keep that display for this run's devices.
# A Windows program ends its lines in CR LF: both its streams are given here as plain lines.
set -u
prefix=$1
shift

missing=()
command -v wine >/dev/null || missing+=(wine wine32:i386)
command -v Xvfb >/dev/null || missing+=(xvfb)
[ -e /usr/lib/i386-linux-gnu/libGL.so.1 ] || missing+=(libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386)
if [ ${#missing[@]} -gt 0 ]; then
  echo "run-under-wine: missing Debian packages: ${missing[*]}" >&2
  exit 1
fi

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  if ! read -r -t 10 -u "$display_fd" display_number; then
    echo "run-under-wine: Xvfb did not start" >&2
    kill "$xvfb_pid" 2>/dev/null
    exit 1
  fi
  export DISPLAY=":$display_number"
fi

wineserver -k 2>/dev/null
wineserver -w
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wine wineboot --init >/dev/null 2>&1
  wine reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" /v Auto \
    /t REG_SZ /d 1 /f >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
fi
# The program's standard error to this one's, its output to this one's, each through tr; the
# status is the program's (pipefail), or tr's when that fails.
set -o pipefail
{ wine "$@" 2>&1 1>&3 3>&- | tr -d '\r' >&2; } 3>&1 | tr -d '\r'
status=$?
if [ -n "$xvfb_pid" ]; then
  wineserver -k  # the prefix's processes hold the display
  kill "$xvfb_pid" 2>/dev/null
fi
exit $status
