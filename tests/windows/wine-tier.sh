#!/usr/bin/env bash
# wine-tier.sh start WINE_RUN PREFIX DLL_FOLDER
# wine-tier.sh stop PREFIX
# What the Wine tests of one build tree share, set up before the first and taken down after the
# last. "start" starts an Xvfb when no X display is set (its display and process are written to
# PREFIX.display, where wine-run.sh finds them), starts the prefix's Wine server for the length of
# the tier, so that no test's program starts it under that test's limits, and makes the prefix,
# in which a crashing program ends instead of waiting on Wine's crash dialog. "stop" ends what
# "start" began, and no more: the Wine server and processes of this prefix, and that Xvfb. It
# fails when a program of the tests outlived its test or anything of the tier is left.
set -uo pipefail
here=$(dirname "$0")
source "$here/xvfb.sh"
source "$here/wine-prefix-processes.sh"

# tier_processes: each process running in the tier's prefix.
tier_processes() { prefix_processes "$prefix"; }

# The processes of the tests' programs: not the Wine server, nor Wine's own programs.
program_processes() {
  tier_processes | grep -v -e '^[0-9]* [^ ]*wineserver' -e '^[0-9]* C:\\windows\\'
}

# wait_until_none LIST_FUNCTION: waits up to 10 s for the list to be empty; prints what is left.
wait_until_none() {
  local left deadline=$((SECONDS + 10))
  while left=$($1) && [ -n "$left" ]; do
    [ $SECONDS -lt $deadline ] || { echo "$left"; return 1; }
    sleep 0.2
  done
}

# end_tier: stops the prefix's Wine server with its processes, and the tier's Xvfb.
end_tier() {
  local display pid
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  WINEPREFIX=$prefix timeout 30 wineserver -w
  read -r display pid 2>/dev/null <"$prefix.display" || return 0
  rm -f "$prefix.display"
  stop_xvfb "$pid" && return 0
  echo "wine-tier: the tier's Xvfb $display (process $pid) did not end" >&2
  return 1
}

case ${1:-} in
  start)
    [ $# = 4 ] || { echo "usage: wine-tier.sh start WINE_RUN PREFIX DLL_FOLDER" >&2; exit 2; }
    wine_run=$2 prefix=$(realpath -m "$3") dll_folder=$4
    end_tier  # what an interrupted run of this tree left
    if [ -z "${DISPLAY:-}" ]; then
      start_xvfb || exit 1
      echo "$xvfb_display $xvfb_pid" >"$prefix.display"
      echo "the tier's X display: Xvfb $xvfb_display (process $xvfb_pid)"
    fi
    mkdir -p "$prefix"
    # The server runs until "stop": it holds no descriptor of this test's output, for whose end
    # CTest waits.
    WINEPREFIX=$prefix wineserver -p </dev/null >/dev/null 2>&1 || exit 1
    # Wine's own programs need no folder of the tests' DLLs: wineboot crashes on a long one.
    "$wine_run" "$prefix" / wineboot --init &&
      "$wine_run" "$prefix" / reg add \
        "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" /v Auto /t REG_SZ /d 1 /f \
        >/dev/null &&
      "$wine_run" "$prefix" / reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog \
        /t REG_DWORD /d 0 /f >/dev/null
    status=$?
    # Wine starts no program at a Windows path of MAX_PATH or more (its CreateProcessW refuses
    # it): the programs of a deep build tree are reached through a drive letter of their own,
    # which Wine prefers to Z: for any file under it (wine-run.sh names the folder by it).
    programs=$(realpath -m "$dll_folder")
    if [ $status = 0 ] && [ $((${#programs} + 40)) -ge 260 ]; then
      ln -sfn "$programs" "$prefix/dosdevices/h:" || exit 1
      echo "wine-tier: $programs is drive H: in the prefix, as its path is too long for Wine to start programs from"
    fi
    if [ $((${#PWD} + 40)) -ge 260 ]; then
      echo "wine-tier: the tests' programs start in ${TMPDIR:-/tmp}, as Wine takes no working folder as long as this tree's"
    fi
    exit $status
    ;;
  stop)
    [ $# = 2 ] || { echo "usage: wine-tier.sh stop PREFIX" >&2; exit 2; }
    prefix=$(realpath -m "$2") status=0
    if ! left=$(wait_until_none program_processes); then
      echo "wine-tier: programs still running after their tests ended:" >&2
      echo "$left" >&2
      status=1
    fi
    end_tier || status=1
    if ! left=$(wait_until_none tier_processes); then
      echo "wine-tier: left running after the Wine server was stopped:" >&2
      echo "$left" >&2
      status=1
    fi
    [ $status = 0 ] && echo "no process of the tier is left"
    exit $status
    ;;
  *)
    echo "usage: wine-tier.sh start WINE_RUN PREFIX DLL_FOLDER | stop PREFIX" >&2
    exit 2
    ;;
esac
