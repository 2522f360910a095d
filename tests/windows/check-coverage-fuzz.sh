#!/usr/bin/env bash
# check-coverage-fuzz.sh WINE_RUN PREFIX HOST_INSTALL SAMPLE_MODULES LLVM_READOBJ WORK
# A DLL built with coverage under Wine: it exports ChannelModuleCoverage and imports nothing a
# module without coverage does not, validates clean, and channel-host.exe fuzz, guided by its
# coverage, finds the fault behind four one-byte magic settings from seed 1 and replays it;
# with --no-coverage it says what it says of any module.
set -uo pipefail
wine_run=$1 prefix=$2 install=$3 samples=$4 readobj=$5 work=$6
dll=6D1E4A30-2B7C-4E85-9A13-5F08C27741D6.dll
mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
host() {
  { "$wine_run" "$prefix" "$install" "$install/channel-host.exe" "$@" 2>&1; echo "status $?"; } |
    tr -d '\r'
}

module=$samples/deep_magic_bytes/$dll
"$readobj" --coff-exports "$module" | grep -q "Name: ChannelModuleCoverage$" ||
  fail "the DLL does not export ChannelModuleCoverage"
# What the runtime takes the place of (the C runtime's comparisons) is not imported either.
"$readobj" --coff-imports "$module" | sed -n 's/^  Name: //p' | while read -r name; do
  case $name in Veltrane.dll | KERNEL32.dll | msvcrt.dll) ;; *) echo "$name" ;; esac
done | grep -q . && fail "the DLL imports from a library a module does not use"
"$readobj" --coff-imports "$module" | grep -Eq "Symbol: (memcmp|strcmp|strncmp|__sanitizer)" &&
  fail "the DLL imports a comparison its coverage runtime holds"

output=$(host validate "$samples/deep_holds/$dll")
grep -q "^30 checks: 30 passed, 0 failed, 0 skipped$" <<<"$output" ||
  fail "the sample built with coverage does not validate clean: $(tail -3 <<<"$output")"

replay=$work/magic_bytes.replay
rm -f "$replay"
start=$(date +%s)
output=$(host fuzz "$module" --seed 1 --seconds 280 --save-replay "$replay")
echo "found in $(($(date +%s) - start)) s under Wine: $(grep '^fuzz: ' <<<"$output")"
grep -Eq "^fuzz: .*; 1 failed; edges [0-9]+ of [0-9]+, corpus [0-9]+$" <<<"$output" &&
  grep -q "^FAIL crash at step " <<<"$output" && grep -q "^status 1$" <<<"$output" ||
  fail "the fault behind the magic settings was not found: $(tail -5 <<<"$output")"
output=$(host fuzz "$module" --replay "$replay")
grep -q ": FAIL crash at step " <<<"$output" || fail "its replay file did not fail: $output"

output=$(host fuzz "$samples/deep_holds/$dll" --seed 1 --runs 20 --no-coverage)
grep -q "^fuzz: 20 runs, 2000 steps in .* steps/s; every run held$" <<<"$output" ||
  fail "--no-coverage did not run as fuzz does without coverage: $(tail -3 <<<"$output")"
exit $failed
