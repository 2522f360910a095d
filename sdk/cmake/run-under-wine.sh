#!/usr/bin/env bash
# run-under-wine.sh PREFIX PROGRAM [ARGUMENTS...]
# Runs a Windows program under Wine in the Wine prefix PREFIX, made on first use so that a
# crashing program ends instead of waiting on Wine's crash dialog. Without an X display it runs
# on an Xvfb display of its own, and stops that display and the prefix's Wine processes after.
# Each run starts the prefix's Wine server anew: a desktop left by a run on another display, or
# on none, would keep that display for this run's devices.
# A Windows program ends its lines in CR LF: both its streams are given here as plain lines.
# However the run ends (an interrupt, a kill, a hang-up), it stops what it started: the program and
# the prefix's Wine processes, and its own Xvfb; a display or a server it did not start stays.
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
# The prefix's server is the run's once the run has ended the one before it; `job` is the command
# under way, run as a job so that a signal's trap runs at once, not when the command ends.
xvfb_pid='' own_server='' job=''

# The Xvfb of the run's own, once the prefix's processes that use it have ended.
stop_own_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  [ -z "$own_server" ] || wineserver -k 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
}

# end_on_signal NUMBER: the program and whatever it started in the prefix end, then the run, with
# the status of a process that signal ended (the trap on EXIT stops the Xvfb).
end_on_signal() {
  trap '' INT TERM HUP
  [ -z "$own_server" ] || wineserver -k 2>/dev/null
  [ -z "$job" ] || kill "$job" 2>/dev/null
  [ -z "$job" ] || wait "$job" 2>/dev/null
  exit $((128 + $1))
}
trap stop_own_xvfb EXIT
trap 'end_on_signal 1' HUP
trap 'end_on_signal 2' INT
trap 'end_on_signal 15' TERM

# as_job COMMAND...: runs it as the job under way, with its status, on this run's input (which a
# job would otherwise read from /dev/null; a copy of it kept open in another descriptor lost
# channel-host.exe's standard error under Wine).
as_job() {
  "$@" <&0 &
  job=$!
  wait "$job"
  local status=$?
  job=
  return $status
}

if [ -z "${DISPLAY:-}" ]; then
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  if ! read -r -t 10 -u "$display_fd" display_number; then
    echo "run-under-wine: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$display_number"
fi

wineserver -k 2>/dev/null
as_job wineserver -w
own_server=1
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  as_job wine wineboot --init >/dev/null 2>&1
  as_job wine reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" /v Auto \
    /t REG_SZ /d 1 /f >/dev/null 2>&1
  as_job wine reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
fi
# Wine starts no program whose path is MAX_PATH long or more, as channel-host.exe starts itself
# for its checks: such a program runs from the prefix's drive P:, made on its folder.
if [[ $1 == /* ]] && [ $((${#1} + 2)) -ge 260 ]; then
  ln -sfn "$(dirname "$1")" "$prefix/dosdevices/p:" || exit 1
  set -- "P:\\$(basename "$1")" "${@:2}"
fi
# The program's standard error to this one's, its output to this one's, each through tr; the
# status is the program's (pipefail), or tr's when that fails.
set -o pipefail
program() {
  { wine "$@" 2>&1 1>&3 3>&- | tr -d '\r' >&2; } 3>&1 | tr -d '\r'
}
as_job program "$@"
