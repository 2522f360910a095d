#!/usr/bin/env bash
# check-fuzz-target.sh BUILD_TREE SOURCE_DIR [SECONDS]
# The fuzzing engines' target from the installed SDK: the example's .clusterfuzzlite/build.sh
# run as ClusterFuzzLite runs it (clang, $CFLAGS and $CXXFLAGS with the engine's coverage,
# $LIB_FUZZING_ENGINE, $OUT), the target then run for a few seconds from a copy of $OUT in
# another folder, with the build and the SDK gone, holding on the correct example. With
# SECONDS, the targets of the four-magic-settings sample and of two deep samples (a magic wide
# setting; magic one-byte settings in a copy) must also find their faults within them, each crash
# input, replayed on the plain module by `channel-host fuzz --replay-input`, failing the same way
# and giving a replay file.
set -uo pipefail
build_tree=$1 source_dir=$2 seconds=${3:-} compiler=
source "$(dirname "$0")/module-author.sh"

logged "$work/install.log" cmake --install "$build_tree" --component tools --prefix "$work/root"
cp -r "$work/root/sdk/example" "$work/src"
[ -x "$work/src/.clusterfuzzlite/build.sh" ] && [ -f "$work/src/.clusterfuzzlite/project.yaml" ] &&
  [ -f "$work/src/.clusterfuzzlite/Dockerfile" ] || fail "the SDK's example lacks .clusterfuzzlite/"
mkdir -p "$work/out" "$work/scratch"
logged "$work/build-sh.log" env CC=clang CXX=clang++ CFLAGS="-O1 -fsanitize=fuzzer-no-link" \
  CXXFLAGS="-O1 -fsanitize=fuzzer-no-link" LIB_FUZZING_ENGINE=-fsanitize=fuzzer \
  OUT="$work/out" SRC="$work" WORK="$work/scratch" CHANNEL_SDK="$work/root/sdk" \
  bash "$work/src/.clusterfuzzlite/build.sh"
# At run time the service keeps $OUT alone.
cp -r "$work/out" "$work/elsewhere"
mv "$work/root" "$work/root-kept"
rm -rf "$work/out" "$work/scratch"
mkdir "$work/corpus"
if ! (cd "$work" && ./elsewhere/level_fill_fuzzer -max_total_time=5 corpus >"$work/run.log" 2>&1); then
  tail -20 "$work/run.log" >&2
  fail "the example's target did not hold for 5 s from a copy of \$OUT"
fi
grep -q "^Done [0-9]* runs" "$work/run.log" || fail "the example's target did not run: $(tail -3 "$work/run.log")"
mv "$work/root-kept" "$work/root"

# target_finds NAME BUILD TARGET MODULE_FILE: the target TARGET built in BUILD finds a crash within
# `seconds`, and its crash input, replayed on the plain module, fails the same way and gives a
# replay file.
target_finds() {
  local name=$1 build=$2 crash replay
  mkdir "$work/$name-corpus" "$work/$name-found"
  (cd "$work/$name-found" && "$build/$3" -max_total_time="$seconds" -use_value_profile=1 \
    "$work/$name-corpus" >"$work/$name-fuzz.log" 2>&1)
  crash=$(find "$work/$name-found" -name "crash-*" | head -1)
  if [ -z "$crash" ]; then
    tail -5 "$work/$name-fuzz.log" >&2
    fail "the target found nothing in the $name sample in $seconds s"
    return
  fi
  grep -h "stat::\|Done\|#[0-9]*.*DONE" "$work/$name-fuzz.log" | tail -1
  replay=$(cd "$work" && "$host" fuzz "$build/$4" --replay-input "$crash" \
    --save-replay "$work/$name.replay" 2>&1)
  grep -q "^replay .*: FAIL crash at step " <<<"$replay" || fail "its input replayed: $replay"
  grep -q "^rule crash$" "$work/$name.replay" || fail "no replay file of the $name crash"
}

if [ -n "$seconds" ]; then
  sdk=$work/root/sdk host=$work/root/tools/channel-host
  logged "$work/magic.log" cmake -S "$source_dir/tests/fuzz_target" -B "$work/magic" \
    -DCMAKE_PREFIX_PATH="$sdk" -DCMAKE_CXX_COMPILER=clang++ \
    -DMAGIC_SETTINGS_SOURCE="$source_dir/tests/sample_modules/magic_settings_module.cpp"
  logged "$work/magic-build.log" cmake --build "$work/magic"
  target_finds four-magic-settings "$work/magic" magic_settings_fuzzer/magic_settings_fuzzer \
    7B2E4D10-3C5A-4F8E-9A61-2D4C8B0E5F93.so
  # The deep samples whose faults lie behind a magic four-byte setting, whose bytes the
  # target's mutator sets in a row, and behind magic one-byte settings of a copy, which it makes
  # of the instance holding them.
  mkdir "$work/deep-src"
  cp "$source_dir/tests/deep_sample/CMakeLists.txt" \
    "$source_dir/tests/sample_modules/deep_module.cpp" "$work/deep-src/"
  for sample in "magic_wide 2" "magic_bytes 1"; do
    read -r name fault <<<"$sample"
    logged "$work/$name.log" cmake -S "$work/deep-src" -B "$work/$name" -DCMAKE_PREFIX_PATH="$sdk" \
      -DCMAKE_CXX_COMPILER=clang++ -DDEEP_FUZZ_TARGET=ON -DDEEP_FAULT="$fault"
    logged "$work/$name-build.log" cmake --build "$work/$name"
    target_finds "$name" "$work/$name" deep_fuzzer/deep_fuzzer 6D1E4A30-2B7C-4E85-9A13-5F08C27741D6.so
  done
fi
[ $status -eq 0 ] && echo "the fuzzing engines' target builds as ClusterFuzzLite builds it and runs from \$OUT"
exit $status
