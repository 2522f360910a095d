#!/usr/bin/env bash
# check-wine-runner-ends.sh RUNNER PREFIX HOST_INSTALL WORK
# The SDK's Wine runner, ended by a signal while channel-host.exe fuzzes (its run processes
# under way), stops what it started and no more: every process of its prefix and the Xvfb it
# started end, a display it was given stays, and its status is that of the signal. The runs
# work in the folder WORK, short enough for Wine.
set -uo pipefail
runner=$(realpath "$1") prefix=$(realpath -m "$2") install=$(realpath "$3")
mkdir -p "$4" && cd "$4" || exit 1
module=$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll
# shellcheck source=tests/windows/xvfb.sh
source "$(dirname "$0")/xvfb.sh"
# shellcheck source=tests/windows/wine-prefix-processes.sh
source "$(dirname "$0")/wine-prefix-processes.sh"
set -m  # each runner a process group of its own, whose interrupt is not ignored as a job's is
status=0
fail() { echo "FAIL $case: $*"; status=1; }


# until_seen TEXT SECONDS: waits until a process of the prefix has TEXT in its command line.
until_seen() {
  local deadline=$((SECONDS + $2))
  until [[ "$(prefix_processes "$prefix")" == *"$1"* ]]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# The runner's own Xvfb: the child of the runner's process named so.
own_xvfb() {
  local stat
  for stat in /proc/[0-9]*/stat; do
    read -r pid name _ parent _ 2>/dev/null <"$stat" || continue
    [ "$name" = "(Xvfb)" ] && [ "$parent" = "$1" ] && echo "$pid"
  done
}

# The display given: DISPLAY, or else an Xvfb of the test's own.
given_display=${DISPLAY:-} given_xvfb=''
if [ -z "$given_display" ]; then
  start_xvfb || exit 1
  given_display=$xvfb_display given_xvfb=$xvfb_pid
fi
given_served() {
  if [ -n "$given_xvfb" ]; then is_xvfb "$given_xvfb"; else [ -S "/tmp/.X11-unix/X${given_display#:}" ]; fi
}
# Whatever a faulty runner leaves is ended here, so that the test leaves nothing.
runner_xvfbs=()
end_test() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  for xvfb in $given_xvfb "${runner_xvfbs[@]}"; do stop_xvfb "$xvfb"; done
}
trap end_test EXIT
for case in "TERM, on an Xvfb of its own" "INT, on an Xvfb of its own" \
  "HUP, on the display given"; do
  signal=${case%%,*}
  display=
  [[ "$case" == *given ]] && display=$given_display
  DISPLAY=$display "$runner" "$prefix" "$install/channel-host.exe" fuzz "$module" --jobs 2 --seconds 120 \
    >/dev/null 2>&1 </dev/null &
  started=$!
  # The first runner makes the prefix.
  until_seen "--isolated fuzz-run" 120 || fail "channel-host.exe started no run processes"
  xvfb=$(own_xvfb "$started")
  [ -z "$xvfb" ] || runner_xvfbs+=("$xvfb")
  [ -n "$display" ] || [ -n "$xvfb" ] || fail "no Xvfb of the runner's own"
  kill -s "$signal" "$started"
  wait "$started"
  code=$?
  [ "$code" = $((128 + $(kill -l "$signal"))) ] || fail "status $code"
  for _ in $(seq 50); do [ -z "$(prefix_processes "$prefix")" ] && break; sleep 0.2; done
  left=$(prefix_processes "$prefix")
  [ -z "$left" ] || fail "left running: $left"
  [ -z "$xvfb" ] || ! is_xvfb "$xvfb" || fail "its Xvfb $xvfb still runs"
  given_served || fail "the display given, $given_display, was stopped"
  [ $status != 0 ] || echo "$case: ended with status $code, nothing left"
done
exit $status
