#!/usr/bin/env bash
# check-fuzz-dictionary.sh WINE_RUN PREFIX HOST_INSTALL SAMPLE_MODULES WORK
# channel-host.exe fuzz on the DLLs as built, without coverage: the dictionary it takes from a
# PE module's code finds the fault behind two magic one-byte settings from seed 1 in a few
# thousand runs (not found without it), and so a 4-byte magic in a wide setting; its engine
# input converts to a replay file that fails the same way, and a dictionary file it cannot read
# is refused by its line.
set -uo pipefail
wine_run=$1 prefix=$2 install=$3 samples=$4 work=$5
module=$samples/magic_settings_2/7B2E4D10-3C5A-4F8E-9A61-2D4C8B0E5F93.dll
mkdir -p "$work" && cd "$work" || exit 1
rm -f found.replay found.input back.replay
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
fuzz() {
  { "$wine_run" "$prefix" "$install" "$install/channel-host.exe" fuzz "$@" 2>&1; echo "status $?"; } |
    tr -d '\r'
}

output=$(fuzz "$module" --seed 1 --runs 20000 --save-replay found.replay)
grep -q "^FAIL crash at step " <<<"$output" && grep -q "^status 1$" <<<"$output" ||
  fail "the two magic settings were not found: $(echo "$output" | tail -3)"
grep -q "MGA0=5a" found.replay || fail "the replay file does not set MGA0 to 0x5a"
output=$(fuzz "$module" --seed 1 --runs 300 --no-dictionary)
grep -q "^status 0$" <<<"$output" || fail "found without the dictionary: $(echo "$output" | tail -3)"

# A 4-byte magic in a wide setting, the module's 4-byte immediate set across its bytes whole: in
# a DLL built without coverage, and in one built with it fuzzed --no-coverage.
for wide in "magic_settings_wide/7B2E4D10-3C5A-4F8E-9A61-2D4C8B0E5F93.dll MGW0=a1" \
  "deep_magic_wide/6D1E4A30-2B7C-4E85-9A13-5F08C27741D6.dll LIM0=de --no-coverage"; do
  read -r dll set more <<<"$wide"
  rm -f wide.replay
  output=$(fuzz "$samples/$dll" --seed 1 --runs 20000 --save-replay wide.replay $more)
  grep -q "^FAIL crash at step " <<<"$output" && grep -q "$set" wide.replay ||
    fail "the wide magic of $dll was not found: $(echo "$output" | tail -3)"
done

output=$(fuzz "$module" --replay found.replay --save-input found.input)
grep -q "^status 1$" <<<"$output" || fail "the replay held: $output"
output=$(fuzz "$module" --replay-input found.input --save-replay back.replay)
grep -q "^replay found.input: FAIL crash at step " <<<"$output" &&
  grep -q "^replay file: back.replay$" <<<"$output" || fail "the input did not replay: $output"
# The steps alone: the found file also keeps the sequence before shrinking, as lines read as nothing.
diff <(tail -n +5 found.replay | grep -v '^#') <(tail -n +5 back.replay | grep -v '^#') >&2 ||
  fail "the input's replay file has other steps"

printf '"ok"\nname=value\n' >bad.dict
output=$(fuzz "$module" --runs 1 --dictionary bad.dict)
grep -q "bad.dict line 2: the value after '=' does not start with '\"'" <<<"$output" &&
  grep -q "^status 2$" <<<"$output" || fail "a bad dictionary line was not refused: $output"
[ $status -eq 0 ] && echo "the dictionary of a DLL's code finds its magic settings under Wine"
exit $status
