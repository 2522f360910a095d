#!/usr/bin/env bash
# kill-during-start.sh BUILD_DIR [ROUNDS]
# Kills channel-host with SIGKILL at a random moment in the first two seconds of a validate's
# checks (from the start of its first check process, as the checks before it start none),
# ROUNDS times (20 unless given), and after each looks for what it left: a process of it still
# there 15 s after the kill fails the round. A Windows build tree's channel-host.exe runs under
# Wine, in a prefix of its own in a short temporary folder, on the X display in DISPLAY; there
# what is left is any process of the prefix but Wine's own.
set -uo pipefail
build=$(realpath "${1:?usage: kill-during-start.sh BUILD_DIR [ROUNDS]}") rounds=${2:-20}
install=$build/host-install
module=$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A
if [ -e "$install/channel-host.exe" ]; then
  [ -n "${DISPLAY:-}" ] || { echo "kill-during-start: no X display in DISPLAY" >&2; exit 2; }
  prefix=$(mktemp -d)
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k 2>/dev/null; rm -rf "$prefix"' EXIT
  wineboot --init >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  export WINEPATH="Z:${install//\//\\}"
  start_validate() { wine "$install/channel-host.exe" validate "$module.dll" >/dev/null 2>&1 & }
  # The prefix's programs: what has WINEPREFIX, but neither the Wine server nor Wine's own.
  left_running() {
    local environ pid
    for environ in $(grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
      pid=${environ#/proc/} pid=${pid%/environ}
      tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" |
        grep -v -e '^[^ ]*wineserver' -e '^C:\\windows\\' -e '^$' | sed "s/^/$pid /"
    done
  }
  checking() { left_running | grep -q -e ' --isolated '; }
else
  start_validate() { "$install/channel-host" validate "$module.so" >/dev/null 2>&1 & }
  # Every process of channel-host's program, check processes included.
  left_running() { pgrep -a -f -- "^$install/channel-host validate "; }
  checking() { [ "$(left_running | wc -l)" -gt 1 ]; }
fi

failed=0 slowest=0
for round in $(seq 1 "$rounds"); do
  delay=$(awk -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.3f", 2 * rand() }')
  start_validate
  host=$!
  for _ in $(seq 100); do
    checking && break
    sleep 0.1
  done
  sleep "$delay"
  kill -KILL "$host" 2>/dev/null
  wait "$host" 2>/dev/null
  killed=$(date +%s.%N) gone=
  while [ "$(echo "$(date +%s.%N) - $killed < 15" | bc)" = 1 ]; do
    [ -z "$(left_running)" ] && { gone=$(echo "$(date +%s.%N) - $killed" | bc); break; }
    sleep 0.1
  done
  if [ -n "$gone" ]; then
    printf 'round %2d: killed %s s into the checks; nothing left after %.1f s\n' "$round" "$delay" "$gone"
    slowest=$(echo "if ($gone > $slowest) $gone else $slowest" | bc)
  else
    printf 'round %2d: killed %s s into the checks; left after 15 s:\n%s\n' "$round" "$delay" \
      "$(left_running)"
    failed=$((failed + 1))
    left_running | while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done
  fi
done
printf 'kill-during-start: %d of %d rounds left a process; the slowest to leave nothing took %.1f s\n' \
  "$failed" "$rounds" "$slowest"
[ $failed = 0 ]
