#!/usr/bin/env bash
# deep-finds-from-install.sh [NATIVE_TREE [WINDOWS_TREE [REPEATS [LONG_SECONDS]]]]
# Coverage-guided fuzz as an author gets it: both trees' SDK (build/native and build/windows-x86
# by default, both built) installed into a temporary folder, each deep sample
# (tests/sample_modules/deep_module.cpp: magic_bytes, magic_wide, call_order) copied into a
# project of its own that uses the installed package alone (tests/deep_sample), built with
# CHANNEL_MODULE_COVERAGE=ON natively and as the DLL with the SDK's Windows toolchain file, and
# without it natively with the fuzzing engines' target. Then, REPEATS times each (3 by default):
#   - the seconds `channel-host fuzz MODULE --seed 1` at the default jobs takes to find the
#     sample's fault (at most 120 s natively, 300 s under Wine, through the SDK's Wine runner);
#   - the seconds the libFuzzer target takes to find it (at most 120 s, as the guide runs it),
#     its crash input turned by `--replay-input` into a replay file that fails the same rule on
#     the plain module;
# and last the SDK's example built with coverage, fuzzed for LONG_SECONDS (600 by default, 0 for
# none) natively and under Wine at the same time, --jobs 2 each: every run must hold. Wine runs on
# the X display in DISPLAY, or else on an Xvfb the runner starts for each run. Prints a table of
# the seconds ("-" when not found; "x" when found but the find is not the sample's crash), each
# with the one-minute load average as it ended, and the long runs' summaries.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath -m "${1:-$root/build/native}") windows=$(realpath -m "${2:-$root/build/windows-x86}")
repeats=${3:-3} long_seconds=${4:-600}
guid=6D1E4A30-2B7C-4E85-9A13-5F08C27741D6 example_guid=6F1D2A93-58C4-4B7E-A1D0-3E9B27C4F815
samples=(magic_bytes magic_wide call_order)
declare -A fault=([magic_bytes]=1 [magic_wide]=2 [call_order]=3)
for tree in "$native" "$windows"; do
  [ -f "$tree/CMakeCache.txt" ] || { echo "deep-finds: $tree is not a build tree" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sdk=$work/root/sdk host_native=$work/root/tools/channel-host
wine_runner=$sdk/lib/cmake/ChannelSDK/run-under-wine.sh prefix=$work/wine-prefix

# quietly LOG COMMAND...: COMMAND with its output in LOG, shown when it fails, which ends the run.
quietly() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -30 "$log" >&2; echo "deep-finds: failed: $*" >&2; exit 1; }
}
load() { cut -d' ' -f1 /proc/loadavg; }

for tree in "$native" "$windows"; do
  quietly "$work/install.log" cmake --install "$tree" --component tools --prefix "$work/root"
done
windows_compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$windows/CMakeCache.txt")

# build NAME SOURCE OPTION...: the project in SOURCE configured and built in $work/NAME from the
# installed SDK alone; a NAME that starts with wine- is the DLL, with the SDK's toolchain file.
build() {
  local name=$1 source=$2 options=(-DCMAKE_PREFIX_PATH="$sdk")
  shift 2
  if [[ $name == wine-* ]]; then
    options+=(-DCMAKE_TOOLCHAIN_FILE="$sdk/lib/cmake/ChannelSDK/windows-x86.toolchain.cmake"
              -DCMAKE_CXX_COMPILER="$windows_compiler")
  else
    options+=(-DCMAKE_CXX_COMPILER=clang++)
  fi
  quietly "$work/$name-configure.log" cmake -S "$source" -B "$work/$name" "${options[@]}" "$@"
  quietly "$work/$name-build.log" cmake --build "$work/$name" -j6
}

mkdir "$work/deep-src"
cp "$root/tests/deep_sample/CMakeLists.txt" "$root/tests/sample_modules/deep_module.cpp" \
  "$work/deep-src/"
for sample in "${samples[@]}"; do
  build "native-$sample" "$work/deep-src" -DCHANNEL_MODULE_COVERAGE=ON -DDEEP_FAULT="${fault[$sample]}"
  build "wine-$sample" "$work/deep-src" -DCHANNEL_MODULE_COVERAGE=ON -DDEEP_FAULT="${fault[$sample]}"
  build "plain-$sample" "$work/deep-src" -DDEEP_FUZZ_TARGET=ON -DDEEP_FAULT="${fault[$sample]}"
done
build native-example "$sdk/example" -DCHANNEL_MODULE_COVERAGE=ON
build wine-example "$sdk/example" -DCHANNEL_MODULE_COVERAGE=ON

# Runs start from a short folder of their own: a replay file is written there, and Wine takes
# short working folders best.
native_fuzz() { (cd "$work/run" && "$host_native" fuzz "$@" 2>&1); }
wine_fuzz() { (cd "$work/run" && "$wine_runner" "$prefix" "$work/root/tools/channel-host.exe" fuzz "$@" 2>&1); }
mkdir "$work/run"
# The prefix made before any run is timed.
wine_fuzz "$work/wine-example/$example_guid.dll" --seed 1 --runs 1 >/dev/null

# find_seconds SIDE MODULE LIMIT: the search's seconds until the sample's crash was found, with the
# load average after: "12.3@4.5"; "-" when nothing was found, "x" when something else was.
find_seconds() {
  local output seconds
  rm -rf "$work/run"/*
  output=$("$1" "$2" --seed 1 --seconds "$3")
  seconds=$(sed -n 's/^fuzz: .* steps in \([0-9.]*\) s, .*; 1 failed.*$/\1/p' <<<"$output")
  if [ -z "$seconds" ]; then
    echo "-@$(load)"
  elif grep -q "^FAIL crash at step .*: crashed" <<<"$output"; then
    echo "$seconds@$(load)"
  else
    grep "^FAIL " <<<"$output" | head -1 >&2
    echo "x@$(load)"
  fi
}

# engine_seconds SAMPLE: the wall seconds the libFuzzer target took to find a crash, with the load
# average after, once its crash input replays on the plain module as the same crash, through a
# replay file; "-" when nothing was found in 120 s, "x" when its input did not replay so.
engine_seconds() {
  local plain=$work/plain-$1 found=$work/engine-$1 start took crash replay again
  rm -rf "$found" && mkdir -p "$found/corpus"
  start=$(date +%s.%N)
  (cd "$found" && "$plain/deep_fuzzer/deep_fuzzer" -max_total_time=120 -use_value_profile=1 corpus \
    >"$found/fuzz.log" 2>&1)
  took=$(printf '%.1f' "$(echo "$(date +%s.%N) - $start" | bc)")
  crash=$(find "$found" -maxdepth 1 -name "crash-*" | head -1)
  [ -n "$crash" ] || { echo "-@$(load)"; return; }
  replay=$(cd "$found" && "$host_native" fuzz "$plain/$guid.so" --replay-input "$crash" \
    --save-replay "$found/found.replay" 2>&1)
  again=$("$host_native" fuzz "$plain/$guid.so" --replay "$found/found.replay" 2>&1)
  if grep -q ": FAIL crash at step " <<<"$replay" && grep -q "^rule crash$" "$found/found.replay" &&
     grep -q ": FAIL crash at step " <<<"$again"; then
    echo "$took@$(load)"
  else
    echo "deep-finds: $1's crash input replayed: $replay" >&2
    echo "x@$(load)"
  fi
}

printf '%-34s %s\n' "seconds to find, from seed 1" "each run as seconds@load average ($(nproc) processors)"
for sample in "${samples[@]}"; do
  row=()
  for _ in $(seq "$repeats"); do row+=("$(find_seconds native_fuzz "$work/native-$sample/$guid.so" 120)"); done
  printf '%-34s %s\n' "$sample, native fuzz" "${row[*]}"
  row=()
  for _ in $(seq "$repeats"); do row+=("$(find_seconds wine_fuzz "$work/wine-$sample/$guid.dll" 300)"); done
  printf '%-34s %s\n' "$sample, Wine fuzz (DLL)" "${row[*]}"
  row=()
  for _ in $(seq "$repeats"); do row+=("$(engine_seconds "$sample")"); done
  printf '%-34s %s\n' "$sample, libFuzzer target" "${row[*]}"
done

[ "$long_seconds" -gt 0 ] || exit 0
native_fuzz "$work/native-example/$example_guid.so" --seed 1 --seconds "$long_seconds" --jobs 2 \
  >"$work/long-native.log" &
native_long=$!
wine_fuzz "$work/wine-example/$example_guid.dll" --seed 1 --seconds "$long_seconds" --jobs 2 \
  >"$work/long-wine.log"
wine_status=$?
wait "$native_long"
native_status=$?
echo "the SDK's example with coverage, $long_seconds s side by side, --jobs 2 each (load average $(load)):"
echo "  native: $(grep '^fuzz: ' "$work/long-native.log" | tail -1) (status $native_status)"
echo "  Wine:   $(grep '^fuzz: ' "$work/long-wine.log" | tail -1) (status $wine_status)"
grep -h "^FAIL " "$work/long-native.log" "$work/long-wine.log" | sed 's/^/  /'
[ "$native_status" = 0 ] && [ "$wine_status" = 0 ]
