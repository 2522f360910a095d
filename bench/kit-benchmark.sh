#!/usr/bin/env bash
# kit-benchmark.sh [NATIVE_TREE [WINDOWS_TREE [SECONDS]]]
# The kit's own speed on ClearScreen: steps per second of `fuzz` at the default jobs (from seed 1,
# for SECONDS, 30 by default) and seconds of `validate` (best of three), natively and as the
# Windows DLL under Wine, printed side by side with the ratio of the two. The trees are
# build/native and build/windows-x86 by default, both built. Under Wine it runs in a prefix of its
# own beside the tier's (so that a Wine tier running meanwhile is left alone), on the X display in
# DISPLAY or else on an Xvfb of its own, and stops both when it ends. Then a pass of ClearScreen
# loaded as channel-host loads it, unwatched and under the watches of fuzz's pass step, in ns of
# wall time (median of 5): watched-pass-benchmark natively, watched-pass-timer.exe under Wine.
#
# Then coverage-guided fuzz, on the deep samples built with coverage (tests/sample_modules): its
# steps per second beside --no-coverage's on the one without a fault, the edges it reaches in a
# minute there, and the seconds it takes to find each deep sample's fault from seed 1 (at most
# 300 s; "-" when it did not), both sides.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath -m "${1:-$root/build/native}") windows=$(realpath -m "${2:-$root/build/windows-x86}")
seconds=${3:-30}
module=AB37DFCA-32A2-4A4B-9DD9-09282EE3037A
wine_run=$root/tests/windows/wine-run.sh wine_tier=$root/tests/windows/wine-tier.sh
prefix=$windows/bench-wine-prefix
for file in "$native/host-install/channel-host" "$native/host-install/$module.so" \
  "$windows/host-install/channel-host.exe" "$windows/host-install/$module.dll" \
  "$native/bench/watched-pass-benchmark" "$windows/bench/windows/watched-pass-timer.exe"; do
  [ -f "$file" ] || { echo "kit-benchmark: $file is not built" >&2; exit 2; }
done

"$wine_tier" start "$wine_run" "$prefix" "$windows/host-install" >/dev/null || exit 1
trap '"$wine_tier" stop "$prefix" >/dev/null' EXIT

native_host() { "$native/host-install/channel-host" "$@"; }
wine_host() { "$wine_run" "$prefix" "$windows/host-install" "$windows/host-install/channel-host.exe" "$@"; }
deep=6D1E4A30-2B7C-4E85-9A13-5F08C27741D6
native_deep() { echo "$native/tests/sample_modules/deep_$1/$deep.so"; }
wine_deep() { echo "$windows/tests/sample_modules/deep_$1/$deep.dll"; }

# fuzz_rate SIDE FILE [OPTION...]: the steps per second of the fuzz end line.
fuzz_rate() {
  local side=$1 file=$2
  shift 2
  "$side" fuzz "$file" --seed 1 --seconds "$seconds" "$@" | tr -d '\r' |
    sed -n 's/^fuzz: .* \([0-9]*\) steps\/s; every run held\(;.*\)\{0,1\}$/\1/p'
}

# edges_in_a_minute SIDE FILE: "31 of 40", the edges coverage-guided fuzz reaches in 60 s.
edges_in_a_minute() {
  "$1" fuzz "$2" --seed 1 --seconds 60 | tr -d '\r' |
    sed -n 's/^fuzz: .*; edges \([0-9]* of [0-9]*\), corpus .*$/\1/p'
}

# time_to_find SIDE FILE: the seconds until the fault was found, or "-".
time_to_find() {
  local folder found
  folder=$(mktemp -d)
  found=$(cd "$folder" && "$1" fuzz "$2" --seed 1 --seconds 300 | tr -d '\r' |
    sed -n 's/^fuzz: .* steps in \([0-9.]*\) s, .*; 1 failed.*$/\1/p')
  rm -rf "$folder"
  echo "${found:--}"
}

# validate_seconds SIDE FILE: the fastest of three runs, every check passing.
validate_seconds() {
  local best="" start end took run
  for run in 1 2 3; do
    start=$(date +%s.%N)
    "$1" validate "$2" >/dev/null || { echo "kit-benchmark: validate failed" >&2; return 1; }
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
  done
  printf '%.3f\n' "$best"
}

native_steps=$(fuzz_rate native_host "$native/host-install/$module.so")
wine_steps=$(fuzz_rate wine_host "$windows/host-install/$module.dll")
native_validate=$(validate_seconds native_host "$native/host-install/$module.so") || exit 1
wine_validate=$(validate_seconds wine_host "$windows/host-install/$module.dll") || exit 1
[ -n "$native_steps" ] && [ -n "$wine_steps" ] || { echo "kit-benchmark: a fuzz run failed" >&2; exit 1; }

# The ratio says how many times the native side does better: more steps, or fewer seconds.
printf '%-36s %12s %12s %8s\n' "ClearScreen, $(nproc) processors" native "Wine (DLL)" ratio
printf '%-36s %12s %12s %8s\n' "fuzz steps/s (default jobs, ${seconds} s)" "$native_steps" \
  "$wine_steps" "$(echo "scale=1; $native_steps / $wine_steps" | bc)"
printf '%-36s %12s %12s %8s\n' "validate seconds (best of 3)" "$native_validate" "$wine_validate" \
  "$(echo "scale=1; $wine_validate / $native_validate" | bc)"

# A pass's median wall time natively (Google Benchmark's "Time") and under Wine, whose processor
# times go in steps of 10 ms.
native_passes=$("$native/bench/watched-pass-benchmark" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null)
wine_passes=$("$wine_run" "$prefix" "$windows/host-install" \
  "$windows/bench/windows/watched-pass-timer.exe" "$windows/host-install/$module.dll" | tr -d '\r')
for pass in Unwatched Watched; do
  native_ns=$(awk -v name="${pass}Pass_median" '$1 == name { print $2 }' <<<"$native_passes")
  wine_ns=$(sed -n "s/^${pass,} pass: \([0-9.]*\) ns, .*/\1/p" <<<"$wine_passes")
  [ -n "$native_ns" ] && [ -n "$wine_ns" ] || { echo "kit-benchmark: a pass timing failed" >&2; exit 1; }
  printf '%-36s %12s %12s %8s\n' "pass ns, ${pass,}" "$native_ns" "$wine_ns" \
    "$(echo "scale=1; $wine_ns / $native_ns" | bc)"
done

for side in native wine; do
  [ -f "$("${side}_deep" holds)" ] || { echo "kit-benchmark: the deep samples are not built" >&2; exit 2; }
done
native_guided=$(fuzz_rate native_host "$(native_deep holds)")
native_plain=$(fuzz_rate native_host "$(native_deep holds)" --no-coverage)
wine_guided=$(fuzz_rate wine_host "$(wine_deep holds)")
wine_plain=$(fuzz_rate wine_host "$(wine_deep holds)" --no-coverage)
[ -n "$native_guided" ] && [ -n "$native_plain" ] && [ -n "$wine_guided" ] && [ -n "$wine_plain" ] ||
  { echo "kit-benchmark: a coverage-guided fuzz run failed" >&2; exit 1; }
printf '%-36s %12s %12s\n' "deep samples, built with coverage" native "Wine (DLL)"
printf '%-36s %12s %12s\n' "fuzz steps/s, coverage-guided" "$native_guided" "$wine_guided"
printf '%-36s %12s %12s\n' "fuzz steps/s, --no-coverage" "$native_plain" "$wine_plain"
printf '%-36s %12s %12s\n' "edges reached in a minute" "$(edges_in_a_minute native_host "$(native_deep holds)")" \
  "$(edges_in_a_minute wine_host "$(wine_deep holds)")"
for sample in magic_bytes magic_wide call_order; do
  printf '%-36s %12s %12s\n' "seconds to find: $sample" \
    "$(time_to_find native_host "$(native_deep $sample)")" "$(time_to_find wine_host "$(wine_deep $sample)")"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
