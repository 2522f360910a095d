#!/usr/bin/env bash
# check-interrupts.sh PREFIX HOST_INSTALL SAMPLE_MODULES WORK
# channel-host.exe under Wine, started straight (not through wine-run.sh, whose copies of the
# output hide a write error and whose shell would take the signals): Ctrl-C (SIGINT) to a
# validate or fuzz whose module's pass hangs reports what it has and exits 130; after SIGINT,
# SIGTERM, SIGHUP or SIGKILL no check or run process is left; a lost standard output is said
# and loses no file; crashing modules leave no core file; a save removes the temporary file a
# killed save left, and eight saves of one file at once all succeed.
set -uo pipefail
prefix=$(realpath -m "$1") install=$(realpath -m "$2") samples=$3 work=$(realpath -m "$4")
sample() { echo "$samples/$1/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.dll"; }
module=$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$(dirname "$0")/wine-paths.sh"
wine_dll_path "$install"
wine_working_folder || exit 1
if [ -z "${DISPLAY:-}" ] && read -r display _ 2>/dev/null <"$prefix.display"; then
  export DISPLAY=$display
fi
status=0
fail() {
  echo "FAILED ($case): $*" >&2
  status=1
}
pass() { echo "ok: $case"; }
rm -rf "$work" && mkdir -p "$work/hang"
# A copy of its own, so that its processes are told from those of tests beside this one.
cp "$(sample hangs_in_pass)" "$work/hang/"
hang=$work/hang/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.dll

# processes_of WORD: how many processes have a command line that holds WORD (read with the
# shell's own commands, so that no process started to look is counted).
processes_of() {
  local file words count=0
  for file in /proc/[0-9]*/cmdline; do
    mapfile -d '' -t words <"$file" 2>/dev/null || continue
    [[ "${words[*]}" == *"$1"* ]] && count=$((count + 1))
  done
  echo $count
}
# wait_for TEST...: up to 60 s for the command to succeed.
wait_for() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
at_least() { [ "$(processes_of "$1")" -ge "$2" ]; }
none_of() { [ "$(processes_of "$1")" = 0 ]; }

for verb in validate fuzz; do
  for signal in INT TERM HUP KILL; do
    case="$verb, SIG$signal"
    if [ $verb = validate ]; then
      options=(--junit "$work/report.xml")
    else
      options=(--seed 1)
    fi
    wine "$install/channel-host.exe" $verb "$hang" --timeout 60 --jobs 3 "${options[@]}" \
      >"$work/out" 2>"$work/err" &
    host=$!
    # Three processes in a pass that never returns: past their start, which a process that
    # channel-host is killed while it starts may never finish under Wine (left open).
    wait_for at_least "$hang" 4 || fail "no processes started"
    sleep 2
    kill -$signal $host
    wait $host
    code=$?
    wait_for none_of "$hang" || fail "$(processes_of "$hang") processes left running"
    out=$(tr -d '\r' <"$work/out")
    if [ $signal = INT ]; then
      [ $code = 130 ] || fail "status $code"
      [[ "$out" == *"interrupted by Ctrl-C"* ]] || fail "no summary: $out"
      if [ $verb = validate ]; then
        grep -q '<error message="not ended: interrupted by Ctrl-C"/>' "$work/report.xml" ||
          fail "JUnit: $(cat "$work/report.xml")"
      fi
    else
      [ $code != 0 ] || fail "status 0"
    fi
    pass
  done
done

# Ctrl-C at a terminal reaches every process of its group, channel-host.exe's own too: they
# leave the choice to channel-host.exe, and no check is said to have failed for it.
case="Ctrl-C to the whole process group"
setsid wine "$install/channel-host.exe" validate "$hang" --timeout 60 --jobs 3 >"$work/out" \
  2>"$work/err" &
host=$!
wait_for at_least "$hang" 4 || fail "no processes started"
sleep 2
kill -INT -- -$host
wait $host
code=$?
wait_for none_of "$hang" || fail "$(processes_of "$hang") processes left running"
out=$(tr -d '\r' <"$work/out")
[ $code = 130 ] && [[ "$out" == *"interrupted by Ctrl-C: "*" 0 failed"* ]] && pass ||
  fail "status $code: $out"

case="standard output lost"
declare -A reasons=([closed]="Invalid handle (6)" [full]="Disk full (112)"
  [pipe]="Pipe not connected (233)")
for output in closed full pipe; do
  for verb in validate fuzz; do
    rm -f "$work/report.xml" "$work/run.replay"
    if [ $verb = validate ]; then
      arguments=(validate "$module" --only entry-points,file-name --junit "$work/report.xml")
    else
      arguments=(fuzz "$(sample nan_in_second_slot)" --seed 1 --save-replay "$work/run.replay")
    fi
    case $output in
      closed)
        wine "$install/channel-host.exe" "${arguments[@]}" 2>"$work/err" >&-
        code=$?
        ;;
      full)
        wine "$install/channel-host.exe" "${arguments[@]}" 2>"$work/err" >/dev/full
        code=$?
        ;;
      pipe)
        # The pipe's reader is gone before channel-host.exe starts.
        { sleep 1; wine "$install/channel-host.exe" "${arguments[@]}" 2>"$work/err"; } | true
        code=${PIPESTATUS[0]}
        ;;
    esac
    err=$(tr -d '\r' <"$work/err")
    [ "$err" = "channel-host: cannot write the report to standard output: ${reasons[$output]}" ] ||
      fail "$output, $verb: $err"
    [ "$code" != 0 ] || fail "$output, $verb: status 0"
    if [ $verb = validate ]; then
      grep -q "</testsuites>" "$work/report.xml" || fail "$output: no JUnit report"
    else
      grep -q "^CallChannel #0 new-frame" "$work/run.replay" || fail "$output: no replay file"
    fi
  done
done
pass

case="no core file"
(
  cd "$work" && ulimit -c unlimited 2>/dev/null
  wine "$install/channel-host.exe" validate "$(sample crashes_after_load)" >/dev/null
  wine "$install/channel-host.exe" fuzz "$(sample crashes_after_disconnect)" --seed 1 --runs 3 \
    --save-replay crash.replay >/dev/null
)
core=$(ls "$work" | grep '^core') && fail "$core" || pass

case="a save removes what a killed save left"
echo partial >"$work/.a.chn.saving-9999-1"   # no Windows process has a number not a multiple of 4
echo other >"$work/.a.chn.saving-other"
wine "$install/channel-host.exe" run "$module" --no-device --save "$work/a.chn" >/dev/null ||
  fail "the save failed"
[ ! -e "$work/.a.chn.saving-9999-1" ] && [ -e "$work/.a.chn.saving-other" ] && pass ||
  fail "$(ls -a "$work")"

case="eight saves of one file at once"
for round in 1 2 3 4 5; do
  for writer in 1 2 3 4 5 6 7 8; do
    wine "$install/channel-host.exe" run "$module" --no-device --save "$work/b.chn" \
      >"$work/save$writer" 2>&1 || fail "round $round: $(tr -d '\r' <"$work/save$writer")" &
  done
  wait
done
left=$(ls -a "$work" | grep '^\.b\.chn\.saving-') && fail "left: $left" || pass
exit $status
