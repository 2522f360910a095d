#!/usr/bin/env bash
# wine-run.sh PREFIX DLL_FOLDER PROGRAM [ARGUMENTS...]
# Runs a Windows program under Wine in the project's own prefix, with DLL_FOLDER on the DLL
# search path, on the current X display; without one, on the display that wine-tier.sh started
# for the prefix, or else on a private Xvfb display, kept until the prefix's Wine server ends. It
# stops nothing that other programs in the prefix use.
set -u
prefix=$(realpath -m "$1") dll_folder=$(realpath -m "$2")  # Wine takes absolute paths only
shift 2
here=$(dirname "$0")
source "$here/xvfb.sh"

missing=()
command -v wine >/dev/null || missing+=(wine wine32:i386)
command -v Xvfb >/dev/null || missing+=(xvfb)
[ -e /usr/lib/i386-linux-gnu/libGL.so.1 ] || missing+=(libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386)
# Without it every process with a device has Wine say so on standard error.
[ -e /usr/lib/i386-linux-gnu/libvulkan.so.1 ] || missing+=(libvulkan1:i386)
if [ ${#missing[@]} -gt 0 ]; then
  echo "wine-run: missing packages: ${missing[*]} (scripts/setup installs them as root)" >&2
  exit 1
fi

# A WINEDEBUG of the caller's is kept (empty: Wine's defaults, as a user without one gets).
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG--all} WINEDLLOVERRIDES="mscoree,mshtml="
source "$here/wine-paths.sh"
wine_dll_path "$dll_folder"
wine_working_folder || exit 1

# Wine processes that a program starts (its services, the desktop) get its standard output and
# error and outlive it, and so does the Wine server's copy of them: the program writes to files
# that are copied out when it ends, so that whoever reads this run's output waits for the
# program alone.
run_wine() {
  local output errors status
  output=$(mktemp) && errors=$(mktemp) || return 1
  exec {output_in}<"$output" {errors_in}<"$errors"
  wine "$@" >"$output" 2>"$errors" {output_in}<&- {errors_in}<&-
  status=$?
  rm -f "$output" "$errors"
  cat <&$output_in
  cat <&$errors_in >&2
  return $status
}

if [ -z "${DISPLAY:-}" ] && read -r display pid 2>/dev/null <"$prefix.display" && is_xvfb "$pid"; then
  export DISPLAY=$display
fi
if [ -n "${DISPLAY:-}" ]; then
  run_wine "$@"
  exit
fi
start_xvfb || exit 1
export DISPLAY=$xvfb_display
run_wine "$@"
status=$?
wineserver -w  # the prefix's processes use the display until they have all ended
stop_xvfb "$xvfb_pid"
exit $status
