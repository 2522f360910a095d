#!/usr/bin/env bash
# check-validator-isolation.sh WINE_RUN PREFIX HOST_INSTALL SAMPLE_MODULES WORK_FOLDER
# channel-host.exe info and validate under Wine with modules and files that must not reach its
# own process: a module that writes in every pass (the JSON report still parses), one that leaves
# a thread running (no line lost), one that uses up its memory, one that crashes while loading, a
# truncated DLL, a FIFO, a text file and a DLL that is no module (status 2, one line); checks
# side by side report as one at a time; JUnit XML parses; without an X display the checks that
# need no device still run, and the skips of the others fail the run; Wine's debug output is off
# in the checks' processes unless WINEDEBUG says otherwise.
set -uo pipefail
wine_run=$1 prefix=$2 install=$3 samples=$4 work=$5
module=$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll
sample() { echo "$samples/$1/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.dll"; }
status=0
source "$(dirname "$0")/wine-paths.sh"
WINEPREFIX=$(realpath -m "$prefix") wine_dll_path "$(realpath -m "$install")"
wine_working_folder || exit 1
rm -rf "$work" && mkdir -p "$work"
mkfifo "$work/fifo.dll"
head -c 3000 "$module" >"$work/truncated.dll"
echo "a line of text, not a module" >"$work/text.dll"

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
# Its pass writes, which pass-real-time fails, and no other check.
python3 -c 'import json,sys; json.load(sys.stdin)' <<<"$out" && [ "$code" = 1 ] ||
  fail "status $code, or not JSON: $out"
host validate "$(sample prints_in_pass)"
[[ "$out" == *"pass-empty-slots            pass  module wrote "* ]] && pass || fail "$out"

case="a thread left running"
host validate --list
checks=$(grep -c . <<<"$out")
for run in 1 2 3; do
  host validate "$(sample thread_at_load)"
  [ "$(grep -c . <<<"$out")" = $((checks + 1)) ] && [[ "$out" == *$'\n'"$checks checks: "* ]] ||
    fail "run $run: $out"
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
host validate "$(sample decorated_entry_point)" --only entry-points,binary-interface,file-name \
  --junit "$work/junit.xml"
python3 -c '
import sys, xml.etree.ElementTree as x
suite = x.parse(sys.argv[1]).getroot()[0]
cases = suite.findall("testcase")
failed = [c.get("name") for c in cases if c.find("failure") is not None]
skipped = [(c.get("name"), c.find("skipped").get("message")) for c in cases
           if c.find("skipped") is not None]
assert (suite.get("tests"), suite.get("failures"), suite.get("skipped")) == ("3", "2", "1")
assert failed == ["entry-points", "binary-interface"], failed
assert skipped == [("file-name", "needs the entry points")], skipped
' "$work/junit.xml" && [ "$code" = 2 ] && pass || fail "status $code: $(cat "$work/junit.xml")"

case="a check that uses up its memory"
host validate "$(sample exhausts_memory)" --only pass-empty-slots
[ "$code" = 1 ] && [[ "$out" == *"pass-empty-slots            FAIL  observed: ran out of memory ("* ]] &&
  pass || fail "status $code: $out"

# Info and validate of each file end with status 2 and one line holding its message.
for file in truncated fifo crashes_at_load text library; do
  case $file in
    truncated) path=$work/truncated.dll
      message="is not a loadable channel module: the raw data of its section .text ends at byte" ;;
    fifo) path=$work/fifo.dll message="is a device or a pipe, not a regular file" ;;
    crashes_at_load) path=$(sample crashes_at_load) message="is not a loadable channel module: " ;;
    text) path=$work/text.dll message="is not a loadable channel module: Bad EXE format" ;;
    library) path=$install/Veltrane.dll message="is not a channel module: it has no GetType entry point" ;;
  esac
  for verb in info validate; do
    case="$verb of $file"
    host "$verb" "$path"
    [ "$code" = 2 ] && [ "$(grep -c . <<<"$err")" = 1 ] && [[ "$err" == *"$message"* ]] &&
      pass || fail "status $code: $err"
  done
done

# Without a display the checks that need a device are skipped, which is not a pass.
case="no X display"
no_display() {
  env -u DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all WINEPATH="$WINEPATH" \
    timeout 120 wine "$install/channel-host.exe" validate "$module" "$@" >"$work/out" 2>"$work/err"
  code=$?
  out=$(tr -d '\r' <"$work/out") err=$(tr -d '\r' <"$work/err")
}
no_display
# The reason they share is given once, after the table, with the checks it covers.
[[ "$out" == *"get-type-stable             pass"* ]] &&
  grep -q "^pass-empty-slots  *skip$" <<<"$out" &&
  [ "$(grep -c "needs a device, and there is none" <<<"$out")" = 1 ] &&
  grep -q "^[0-9]* checks skipped: .*, pass-empty-slots, " <<<"$out" &&
  grep -q "^  because: needs a device, and there is none (.*DISPLAY" <<<"$out" &&
  [ "$code" = 1 ] && [[ "$err" == *"checks were skipped, which is not a pass (--allow-skips"* ]] &&
  pass || fail "status $code: $out$err"
case="no X display, skips allowed"
no_display --allow-skips
[ "$code" = 0 ] && [[ "$out" == *" skipped" ]] && pass || fail "status $code: $out"

# Run as a user runs it, with no WINEDEBUG of their own (Debian's wine script makes it
# fixme-all): Wine's debug output is off in what channel-host.exe starts, and a passing run
# prints the report alone.
case="quiet without WINEDEBUG"
WINEDEBUG= host validate "$module"
[ "$code" = 0 ] && [ -z "$err" ] && pass || fail "status $code: $err"
WINEDEBUG= host validate "$(sample shows_wine_debug)" --only init-dll
[[ "$out" == *' bytes: "WINEDEBUG=-all"'* ]] && pass || fail "$out"
case="the user's WINEDEBUG kept"
WINEDEBUG=err-all host validate "$(sample shows_wine_debug)" --only init-dll
[[ "$out" == *' bytes: "WINEDEBUG=err-all"'* ]] && pass || fail "$out"

exit $status
