#!/usr/bin/env bash
# check-run-guard.sh WINE_RUN PREFIX HOST_INSTALL SAMPLE_MODULES WORK_FOLDER
# channel-host.exe run under Wine on modules that crash, overflow their stack, use up memory, end
# the process, fail when they are unloaded (a fault Wine's loader would swallow in DllMain) or
# move the working folder: one line and status 3, and the files the user named where named.
set -uo pipefail
# Absolute, since each run starts in a folder of the work folder.
wine_run=$(realpath "$1") prefix=$(realpath -m "$2") install=$(realpath "$3") samples=$(realpath "$4")
work=$(realpath -m "$5")
sample() { echo "$samples/$1/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.dll"; }
status=0
rm -rf "$work" && mkdir -p "$work/inner"

# host ARGUMENTS...: channel-host.exe run from the folder "inner", with its status in $code and
# its output in $out and $err (carriage returns removed).
host() {
  (cd "$work/inner" && exec timeout 120 "$wine_run" "$prefix" "$install" \
    "$install/channel-host.exe" run "$@") >"$work/out" 2>"$work/err"
  code=$?
  out=$(tr -d '\r' <"$work/out") err=$(tr -d '\r' <"$work/err")
}
fail() {
  echo "FAILED ($case): $*" >&2
  status=1
}

case="saving a channel to load"
host "$(sample correct)" --save old.chn
[ "$code" = 0 ] || fail "saving the correct sample's channel: status $code: $err"
# SAMPLE|OPTIONS|LINE|SAVED: the one line on standard error, and whether the summary (and the
# file) came before the fault.
while IFS='|' read -r name options line saved; do
  case=$name
  rm -f "$work/inner/new.chn"
  # shellcheck disable=SC2086 # the options are words
  host "$(sample "$name")" $options --save new.chn
  [ -e "$work/inner/new.chn" ] && had=yes || had=no
  if [ "$code" != 3 ] || [ "$(grep -c . <<<"$err")" != 1 ] || [[ "$err" != "$line"* ]] ||
    [ "$had" != "$saved" ] || { [ "$saved" = yes ] && [[ "$out" != *"saved new.chn" ]]; }; then
    fail "status $code, saved $had (expected $saved): $out / $err"
  else
    echo "ok: $case"
  fi
done <<'CASES'
crashes_after_load|--load old.chn|channel-host: the module crashed in the pass of frame 1: access violation at 0x|no
recurses_in_pass|--frames 3|channel-host: the module crashed in the pass of frame 1: stack overflow at 0x|no
exits_in_pass||channel-host: the module ended the process in the pass of frame 1 (exit status 0)|no
exhausts_memory||channel-host: the module ran out of memory (1024 MiB, --memory) in the pass of frame 1, then crashed: access violation at 0x|no
crashes_at_unload||channel-host: the module crashed while it was unloaded: access violation at 0x|yes
hangs_at_unload|--timeout 5|channel-host: the module hung while it was unloaded: it did not return within 5 s (--timeout)|yes
thread_at_unload||channel-host: the module failed when it was unloaded: 1 thread started while the module was unloaded, still running|yes
CASES

case="a module that moves the working folder"
host "$(sample changes_folder_in_pass)" --frames 2 --save moved.chn --png moved.png
[ "$code" = 0 ] && [[ "$out" == *"; wrote moved.png; saved moved.chn" ]] &&
  [ -e "$work/inner/moved.chn" ] && [ -e "$work/inner/moved.png" ] && [ ! -e "$work/moved.chn" ] &&
  [ ! -e "$work/moved.png" ] && echo "ok: $case" || fail "status $code: $out / $err; $(ls -R "$work")"

exit $status
