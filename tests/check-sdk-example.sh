#!/usr/bin/env bash
# check-sdk-example.sh BUILD_TREE SOURCE_DIR [COMPILER]
# What an author does with the SDK alone: installs it from BUILD_TREE into a fresh folder outside
# the source tree, configures the example module against it with CMAKE_PREFIX_PATH only (and
# for a Windows build tree the SDK's toolchain file with COMPILER), builds it and runs its
# validation, which must show no failure and no skip, built optimised with debug information
# when no build type is chosen. Then the example clears with its rule's colour, a module that
# calls a name the host lacks does not link against the SDK, and for Windows the toolchain file
# says which package to install when Wine's headers are missing.
set -uo pipefail
build_tree=$1 source_dir=$2 compiler=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAILED: $1" >&2; status=1; }

cmake --install "$build_tree" --component tools --prefix "$work/root" >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }
sdk=$work/root/sdk
# Relocatable: no text of the SDK names a folder of the build machine.
if grep -rlIF -e "$source_dir" -e "$build_tree" "$sdk" >&2; then fail "the SDK names the build machine's paths"; fi

# configure FOLDER BUILD: the example's two commands, the first with the target's options.
configure() {
  local options=(-DCMAKE_PREFIX_PATH="$sdk")
  if [ -n "$compiler" ]; then
    options+=(-DCMAKE_TOOLCHAIN_FILE="$sdk/lib/cmake/ChannelSDK/windows-x86.toolchain.cmake"
              -DCMAKE_CXX_COMPILER="$compiler")
  fi
  (cd "$work" && cmake -S "$1" -B "$2" "${options[@]}")
}
configure "$sdk/example" "$work/build" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
if grep -F "$source_dir" "$work/configure.log" >&2; then fail "the configure log names the source tree"; fi
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
# With no build type chosen, the module is built as the host loads it: optimised, with debug
# information.
flags=$(cat "$work/build/CMakeFiles/level_fill.dir/flags.make")
[[ "$flags" == *" -O2"* && "$flags" == *" -g"* && "$flags" != *"-O0"* ]] ||
  fail "with no build type the example is not built optimised with debug information: $flags"
validation=$(ctest --test-dir "$work/build" --output-on-failure -V 2>&1)
echo "$validation" | grep -q "100% tests passed" || fail "the example's validation failed"
echo "$validation" | grep -Eq " ([0-9]+) checks: \1 passed, 0 failed, 0 skipped" ||
  fail "a check of the example failed or was skipped"
echo "$validation" | grep -E " (FAIL|skip) " >&2

# A level of 0.5 is red 127 and, at the default warmth of 128, green 63.
module=$(find "$work/build" -maxdepth 1 -name "6F1D2A93-58C4-4B7E-A1D0-3E9B27C4F815.*" \
         \( -name "*.so" -o -name "*.dll" \))
host() {
  if [ -n "$compiler" ]; then
    "$sdk/lib/cmake/ChannelSDK/run-under-wine.sh" "$work/build/level_fill-wine-prefix" \
      "$work/root/tools/channel-host.exe" "$@" 2>&1 | tr -d '\r'
  else
    "$work/root/tools/channel-host" "$@" 2>&1
  fi
}
run=$(host run "$module" --value 0=0.5)
[[ "$run" == "LevelFill: ran 1 frame on a 64x64 device; pixel (0,0) is 0x7f3f00" ]] ||
  fail "run --value 0=0.5 gave: $run"
# The slot's record is a static object of the module: the runtime built it at load.
info=$(host info "$module")
echo "$info" | grep -qF 'slot 0       "Level": Value BE69CCC4-CFC1-4362-AC81-767D199BBFC3' ||
  fail "the module's static slot record was not built: $info"

# The same module reading its block's size with the loader's host-side member.
cp -r "$sdk/example" "$work/standin"
sed -i 's/  if (loader.GotoTag(WarmthTag, 0)) /  if (loader.GotoTag(WarmthTag, 0) \&\& loader.FoundBlockSize() == 1) /' \
  "$work/standin/level_fill.cpp"
grep -q FoundBlockSize "$work/standin/level_fill.cpp" || fail "the example's LoadChannel changed"
configure "$work/standin" "$work/standin-build" >"$work/standin.log" 2>&1 ||
  { cat "$work/standin.log" >&2; exit 1; }
if cmake --build "$work/standin-build" >"$work/standin-build.log" 2>&1; then
  fail "a module calling the stand-in's own FoundBlockSize linked against the SDK"
elif ! grep -q "FoundBlockSize" "$work/standin-build.log"; then
  cat "$work/standin-build.log" >&2
  fail "the link failed without naming FoundBlockSize"
fi
# Without Wine's headers the toolchain names the package that has them.
if [ -n "$compiler" ]; then
  (cd "$work" && cmake -S "$sdk/example" -B "$work/no-wine-build" -DCMAKE_PREFIX_PATH="$sdk" \
     -DCMAKE_TOOLCHAIN_FILE="$sdk/lib/cmake/ChannelSDK/windows-x86.toolchain.cmake" \
     -DCMAKE_CXX_COMPILER="$compiler" -DWINE_INCLUDE_DIR="$work/no-wine") >"$work/no-wine.log" 2>&1 &&
    fail "configured without Wine's headers"
  grep -q "Wine.s headers are missing" "$work/no-wine.log" && grep -q "libwine-dev" "$work/no-wine.log" ||
    { cat "$work/no-wine.log" >&2; fail "without Wine's headers the error does not name libwine-dev"; }
fi
[ $status -eq 0 ] && echo "the example builds, validates and runs from the installed SDK alone"
exit $status
