#!/bin/bash
# Builds level_fill_fuzzer as ClusterFuzzLite and OSS-Fuzz build their targets: with $CC, $CXX,
# $CFLAGS and $CXXFLAGS (the module's copy takes the engine's coverage from them), linked with
# $LIB_FUZZING_ENGINE, into $OUT, with the module and the stand-in host library beside it, found
# there through $ORIGIN: at run time only $OUT is kept. The SDK is $CHANNEL_SDK, or else the
# native package unpacked as $SRC/channel-sdk. The module's own build target is left alone: it
# links as the host loads it, which the engine's coverage calls in its objects would not.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
sdk=${CHANNEL_SDK:-$SRC/channel-sdk/sdk}
build=${WORK:-/tmp}/level-fill-fuzz-build
cmake -S "$here" -B "$build" -DCMAKE_PREFIX_PATH="$sdk" \
      -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
      -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
      -DLEVEL_FILL_FUZZ_TARGET=ON -DCHANNEL_FUZZ_ENGINE="$LIB_FUZZING_ENGINE" \
      -DCHANNEL_FUZZ_COVERAGE=""
cmake --build "$build" --target level_fill_fuzzer -j"$(nproc)"
cp "$build"/level_fill_fuzzer/* "$OUT"/
