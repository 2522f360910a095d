#!/usr/bin/env bash
# check-channel-host-files.sh WINE_RUN PREFIX HOST_INSTALL SAMPLE_MODULES WORK_FOLDER
# channel-host.exe under Wine with the paths and failures a user meets: what is not a regular
# file is refused and left alone, so is a file too large or not a channel file, a link is
# followed, a failed save leaves the old file, Windows errors come with their text, a device
# too large is refused, a crashing module ends the run with one line, and help works.
set -uo pipefail
wine_run=$1 prefix=$2 install=$3 samples=$4 work=$5
module=$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll
sample=$samples/crashes_after_load/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.dll
status=0
rm -rf "$work" && mkdir -p "$work/folder"
mkfifo "$work/fifo"
printf precious >"$work/read-only" && chmod 0444 "$work/read-only"
printf old >"$work/real.chn" && ln -s real.chn "$work/link.chn"

# host ARGUMENTS...: runs channel-host.exe, with its status in $code and its output in $out and
# $err (carriage returns removed); with file_limit=KIB set, no file it writes may grow beyond
# that (a full disk as the program sees it; the tier's Wine server, started before the tests, is
# not held to it).
host() {
  (
    if [ -n "${file_limit:-}" ]; then trap '' XFSZ; ulimit -f "$file_limit"; fi
    exec timeout 60 "$wine_run" "$prefix" "$install" "$install/channel-host.exe" "$@"
  ) >"$work/out" 2>"$work/err"
  code=$?
  out=$(tr -d '\r' <"$work/out") err=$(tr -d '\r' <"$work/err")
}
# expect_error STATUS TEXT: one line on standard error holding TEXT, and that status.
expect_error() {
  local lines
  lines=$(printf '%s\n' "$err" | grep -c .)
  if [ "$code" != "$1" ] || [ "$lines" != 1 ] || [[ "$err" != *"$2"* ]]; then
    echo "FAILED ($case): status $code, expected $1; stderr, expected one line with \"$2\":" >&2
    printf '%s\n' "$err" >&2
    status=1
  else
    echo "ok: $case"
  fi
}
fail() { echo "FAILED ($case): $1" >&2; status=1; }

case="save onto a folder"; host run "$module" --save "$work/folder"
expect_error 2 "$work/folder: is a folder, not a regular file; left as it is"
[ -d "$work/folder" ] || fail "the folder went"
case="save onto a FIFO"; host run "$module" --png "$work/fifo"
expect_error 2 "$work/fifo: is a device or a pipe, not a regular file; left as it is"
[ -p "$work/fifo" ] || fail "the FIFO went"
case="save onto a read-only file"; host run "$module" --save "$work/read-only"
expect_error 2 "$work/read-only: is read-only; left as it is"
[ "$(cat "$work/read-only")" = precious ] || fail "the read-only file changed"
case="save through a link"; host run "$module" --save "$work/link.chn"
[ "$code" = 0 ] || fail "status $code: $err"
[ -L "$work/link.chn" ] && [ "$(head -c 4 "$work/real.chn")" = VCHF ] ||
  fail "the link's file was not replaced, or the link is no longer a link"
[ "$(ls -A "$work" | sort | paste -sd' ')" = "err fifo folder link.chn out read-only real.chn" ] ||
  fail "temporary files were left: $(ls -A "$work")"
echo "ok: $case"
case="a Value for a slot the module lacks"; host run "$module" --value 4=1
expect_error 2 "the module's channel has no child slot 4: it declares slots 0 to 3"
case="a Value for a slot of a one-slot module"
host run "$samples/correct/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.dll" --value 3=1
expect_error 2 "the module's channel has no child slot 3: it declares only slot 0"
case="blocks given replace the loaded ones"
host run "$module" --no-depth --save "$work/blocks.chn"
[ "$code" = 0 ] || fail "status $code: $err"
host run "$module" --load "$work/blocks.chn" --block CLCO=00 --trace
[ "$code" = 0 ] && [[ "$out" == *"[frame 1] Clear(0, null, STENCIL,"* ]] || fail "status $code: $out"
echo "ok: $case"
case="dump a saved channel"; host dump "$work/blocks.chn"
[ "$code" = 0 ] && [[ "$out" == *'channel 0: type AB37DFCA-32A2-4A4B-9DD9-09282EE3037A, name "ClearScreen", 47 bytes of blocks'* ]] &&
  [[ "$out" == *"  CLZB      1  00 "* ]] || fail "status $code: $out"
echo "ok: $case"
rm "$work/blocks.chn"
case="dump a file of zeros"; head -c 100 /dev/zero >"$work/zeros.chn"; host dump "$work/zeros.chn"
expect_error 2 "$work/zeros.chn: byte 0: this is not a channel file"
rm "$work/zeros.chn"
case="a block the module refuses"; host run "$module" --block NAME=
expect_error 2 "--block: the module's LoadChannel refused the channel with the blocks given"
case="load a folder"; host run "$module" --load "$work/folder"
expect_error 2 "$work/folder: is a folder, not a regular file"
case="load a FIFO without a writer"; host run "$module" --load "$work/fifo"
expect_error 2 "$work/fifo: is a device or a pipe, not a regular file"
case="load a file too large"; truncate -s $((64 << 20 | 1)) "$work/huge.chn"  # sparse
host run "$module" --load "$work/huge.chn"
expect_error 2 "$work/huge.chn: is 67108865 bytes, more than the 67108864 a file may have here"
case="load a file of zeros"; truncate -s $((60 << 20)) "$work/zeros.chn"
host run "$module" --load "$work/zeros.chn"
expect_error 2 "$work/zeros.chn: byte 0: this is not a channel file"
rm "$work/huge.chn" "$work/zeros.chn"
case="load a missing module"; host run "$work/missing.dll"
expect_error 2 "$work/missing.dll is not a loadable channel module: "
[[ "$err" =~ [A-Za-z]+.*\([0-9]+\)$ ]] || fail "the Windows error has no text: $err"
case="load a file that is no module"; host run "$work/real.chn"
expect_error 2 "$work/real.chn is not a loadable channel module: Bad EXE format for the file (193)"
# Outputs are looked at before the work starts, and none may be an input or another output.
cp "$module" "$work/m.dll"
case="a report onto a folder"; host validate "$work/m.dll" --junit "$work/folder"
expect_error 2 "$work/folder: is a folder, not a regular file"
[ -z "$out" ] || fail "checks ran first: $out"
case="a report onto the module"; host validate "$work/m.dll" --junit "$work/m.dll"
expect_error 2 "--junit $work/m.dll is the module: an output may not replace an input"
cmp -s "$module" "$work/m.dll" || fail "the module changed"
case="a picture onto the saved file"; host run "$work/m.dll" --save "$work/x.chn" --png "$work/X.CHN"
expect_error 2 "--png $work/X.CHN is also the file of --save: each output needs its own"
case="a file of two channels saved in place"; host run "$work/m.dll" --save "$work/one.chn"
python3 -c 'import sys; d = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(d[:8] + b"\x02" + d[9:] + d[12:])' "$work/one.chn" "$work/two.chn"
cp "$work/two.chn" "$work/two.before"
host run "$work/m.dll" --load "$work/two.chn" --save "$work/two.chn"
expect_error 2 "--save $work/two.chn is the file of --load, which holds 2 channels: saving there would keep only this one"
cmp -s "$work/two.chn" "$work/two.before" || fail "the file of two channels changed"
host run "$work/m.dll" --load "$work/one.chn" --no-color --save "$work/one.chn"
[ "$code" = 0 ] || fail "a file of one channel was not saved in place: $err"
rm "$work/one.chn" "$work/two.chn" "$work/two.before"
case="a replay file onto the module"; host fuzz "$work/m.dll" --runs 1 --save-replay "$work/m.dll"
expect_error 2 "--save-replay $work/m.dll is the module"
rm "$work/m.dll"
# A long path (a deep checkout's) is shown whole, never cut.
deep=$work/$(printf 'd%.0s' {1..200})/$(printf 'e%.0s' {1..200})
mkdir -p "$deep" && echo "not a module" >"$deep/text.dll"
case="a long path"; host run "$module" --load "$deep/text.dll"
expect_error 2 "channel-host: $deep/text.dll: byte 0: "
rm -r "$work/$(printf 'd%.0s' {1..200})"
case="a native module"; { printf '\177ELF'; head -c 60 /dev/zero; } >"$work/native.so"
host info "$work/native.so"
expect_error 2 "$work/native.so is not a loadable channel module: it is a Linux shared object, which a Windows host cannot load: check it with the native channel-host"
case="a device too large"; host run "$module" --size 8192x8192
expect_error 2 "--size 8192x8192 is 67108864 pixels, more than the 33554432 this host's device can make"
case="a module that crashes"
host run "$sample" --save "$work/sample.chn"
[ "$code" = 0 ] || fail "saving the sample's channel: status $code: $err"
host run "$sample" --load "$work/sample.chn"
expect_error 3 "channel-host: the module crashed in the pass of frame 1: access violation at "
case="a failed save"; printf 'a good picture' >"$work/picture.png"
file_limit=2 host run "$module" --size 2048x2048 --png "$work/picture.png"
expect_error 2 "$work/picture.png: cannot save it: General failure (31); the old file is left as it was"
[ "$(cat "$work/picture.png")" = "a good picture" ] || fail "the old picture changed"
[ "$(ls -A "$work" | grep -c -v -x -e err -e fifo -e folder -e link.chn -e out -e picture.png \
  -e read-only -e real.chn -e sample.chn -e native.so)" = 0 ] || fail "temporary files were left: $(ls -A "$work")"
case="help"; host help run
[ "$code" = 0 ] && [[ "$out" == "usage: channel-host run MODULE"* ]] || fail "status $code: $out"
echo "ok: $case"
exit $status
