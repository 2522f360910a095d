#!/usr/bin/env bash
# check-validator-isolation.sh WINE_RUN PREFIX HOST_INSTALL SAMPLE_MODULES WORK_FOLDER
# channel-host.exe info and validate under Wine with modules and files that must not reach its
# own process: a module that writes in every pass (the JSON report still parses), one that leaves
# a thread running (no line lost), one that uses up its memory, one that crashes while loading, a
# truncated DLL and a FIFO (status 2, one line); checks side by side report as one at a time;
# JUnit XML parses; without an X display the checks that need no device still run.
set -uo pipefail
wine_run=$1 prefix=$2 install=$3 samples=$4 work=$5
module=$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll
sample() { echo "$samples/$1/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.dll"; }
status=0
rm -rf "$work" && mkdir -p "$work"
mkfifo "$work/fifo.dll"
head -c 3000 "$module" >"$work/truncated.dll"

# host ARGUMENTS...: runs channel-host.exe, with its status in $code and its output in $out and
# $err (carriage returns removed).
host() {
  timeout 120 "$wine_run" "$prefix" "$install" "$install/channel-host.exe" "$@" \
    >"$work/out" 2>"$work/err"
  code=$?
  out=$(tr -d '\r' <"$work/out") err=$(tr -d '\r' <"$work/err")
}
fail() {
  echo "FAILED ($case): $*" >&2
  status=1
}
pass() { echo "ok: $case"; }
# The report without the addresses, which may differ from run to run.
report() { sed -E 's/at 0x[0-9a-f]+ /at /g' <<<"$out"; }

case="a module that writes in every pass"
host validate "$(sample prints_in_pass)" --json
python3 -c 'import json,sys; json.load(sys.stdin)' <<<"$out" && [ "$code" = 0 ] ||
  fail "status $code, or not JSON: $out"
host validate "$(sample prints_in_pass)"
[[ "$out" == *"pass-empty-slots         pass  module wrote "* ]] && pass || fail "$out"

case="a thread left running"
for run in 1 2 3; do
  host validate "$(sample thread_at_load)"
  [ "$(grep -c . <<<"$out")" = 22 ] && [[ "$out" == *$'\n21 checks: '* ]] || fail "run $run: $out"
done
pass

case="side by side as one at a time"
for checked in "$module" "$(sample crashes_after_load)"; do
  host validate "$checked" --jobs 1
  alone=$(report)
  host validate "$checked"
  [ "$(report)" = "$alone" ] || fail "$checked: --jobs 1 gave"$'\n'"$alone"$'\n'"and side by side"$'\n'"$out"
done
pass

case="JUnit XML"
host validate "$(sample block_overrun)" --junit "$work/junit.xml"
python3 -c '
import sys, xml.etree.ElementTree as x
suite = x.parse(sys.argv[1]).getroot()[0]
cases = suite.findall("testcase")
failed = [c.get("name") for c in cases if c.find("failure") is not None]
assert len(cases) == 21 and suite.get("skipped") == "1", suite.attrib
assert failed == ["save-load-fixed-point", "damaged-files", "settings-round-trip"], failed
' "$work/junit.xml" && [ "$code" = 1 ] && pass || fail "status $code: $(cat "$work/junit.xml")"

case="a check that uses up its memory"
host validate "$(sample exhausts_memory)" --only pass-empty-slots
[ "$code" = 1 ] && [[ "$out" == *"pass-empty-slots         FAIL  observed: ran out of memory ("* ]] &&
  pass || fail "status $code: $out"

# file MESSAGE: info and validate of the file end with status 2 and one line holding MESSAGE.
for file in truncated fifo crashes_at_load; do
  case $file in
    truncated) path=$work/truncated.dll
      message="is not a loadable channel module: the raw data of its section .text ends at byte" ;;
    fifo) path=$work/fifo.dll message="is a device or a pipe, not a regular file" ;;
    crashes_at_load) path=$(sample crashes_at_load) message="is not a loadable channel module: " ;;
  esac
  for verb in info validate; do
    case="$verb of $file"
    host "$verb" "$path"
    [ "$code" = 2 ] && [ "$(grep -c . <<<"$err")" = 1 ] && [[ "$err" == *"$message"* ]] &&
      pass || fail "status $code: $err"
  done
done

case="no X display"
out=$(env -u DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all WINEPATH="Z:${install//\//\\}" \
  timeout 120 wine "$install/channel-host.exe" validate "$module" 2>/dev/null | tr -d '\r')
[[ "$out" == *"get-type-stable          pass"* ]] &&
  [[ "$out" == *"pass-empty-slots         skip  (needs a device, and there is none ("*"DISPLAY"* ]] &&
  pass || fail "$out"

exit $status
