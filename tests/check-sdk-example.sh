#!/usr/bin/env bash
# check-sdk-example.sh BUILD_TREE SOURCE_DIR [COMPILER]
# What an author does with the SDK alone: installs it from BUILD_TREE into a fresh folder outside
# the source tree, configures the example module against it with CMAKE_PREFIX_PATH only (and
# for a Windows build tree the SDK's toolchain file with COMPILER), builds it and runs its
# validation, which must show no failure and no skip, built optimised with debug information
# when no build type is chosen. Then the example clears with its rule's colour, a module that
# calls a name the host lacks does not link against the SDK, and for Windows the toolchain file
# says which package to install when Wine's headers are missing. Under Wine, while a program
# started without a display holds the prefix's desktop, validate with DISPLAY set says that the
# prefix keeps no display and what to do, and the example's validation, whose runner starts the
# prefix's server anew, passes all the same.
set -uo pipefail
build_tree=$1 source_dir=$2 compiler=${3:-}
source "$(dirname "$0")/module-author.sh"

logged "$work/install.log" cmake --install "$build_tree" --component tools --prefix "$work/root"
sdk=$work/root/sdk
# Relocatable: no text of the SDK names a folder of the build machine.
if grep -rlIF -e "$source_dir" -e "$build_tree" "$sdk" >&2; then fail "the SDK names the build machine's paths"; fi

logged "$work/configure.log" configure_module "$sdk/example" "$work/build" "$sdk"
if grep -F "$source_dir" "$work/configure.log" >&2; then fail "the configure log names the source tree"; fi
logged "$work/build.log" cmake --build "$work/build"
# With no build type chosen, the module is built as the host loads it: optimised, with debug
# information.
flags=$(cat "$work/build/CMakeFiles/level_fill.dir/flags.make")
[[ "$flags" == *" -O2"* && "$flags" == *" -g"* && "$flags" != *"-O0"* ]] ||
  fail "with no build type the example is not built optimised with debug information: $flags"
expect_validated "$work/build" "the example"

# A level of 0.5 is red 127 and, at the default warmth of 128, green 63.
module=$(built_module "$work/build" 6F1D2A93-58C4-4B7E-A1D0-3E9B27C4F815)
host() { installed_host "$work/root" "$work/build/level_fill-wine-prefix" "$@"; }
run=$(host run "$module" --value 0=0.5)
[[ "$run" == "LevelFill: ran 1 frame on a 64x64 device; pixel (0,0) is 0x7f3f00" ]] ||
  fail "run --value 0=0.5 gave: $run"
# The slot's record is a static object of the module: the runtime built it at load.
info=$(host info "$module")
grep -qF 'slot 0       "Level": Value BE69CCC4-CFC1-4362-AC81-767D199BBFC3' <<<"$info" ||
  fail "the module's static slot record was not built: $info"

# The same module reading its block's size with the loader's host-side member.
cp -r "$sdk/example" "$work/standin"
sed -i 's/  if (loader.GotoTag(WarmthTag, 0)) /  if (loader.GotoTag(WarmthTag, 0) \&\& loader.FoundBlockSize() == 1) /' \
  "$work/standin/level_fill.cpp"
grep -q FoundBlockSize "$work/standin/level_fill.cpp" || fail "the example's LoadChannel changed"
logged "$work/standin.log" configure_module "$work/standin" "$work/standin-build" "$sdk"
if cmake --build "$work/standin-build" >"$work/standin-build.log" 2>&1; then
  fail "a module calling the stand-in's own FoundBlockSize linked against the SDK"
elif ! grep -q "FoundBlockSize" "$work/standin-build.log"; then
  cat "$work/standin-build.log" >&2
  fail "the link failed without naming FoundBlockSize"
fi
if [ -n "$compiler" ]; then
  prefix=$work/build/level_fill-wine-prefix
  # desktop_up: whether the prefix's desktop process runs (Wine keeps WINEPREFIX in its environment).
  desktop_up() {
    local environ
    for environ in $(grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
      grep -qa "explorer.exe" "${environ%environ}cmdline" 2>/dev/null && return 0
    done
    return 1
  }
  source "$source_dir/tests/windows/xvfb.sh"
  display=${DISPLAY:-}
  [ -n "$display" ] || { start_xvfb && display=$xvfb_display; }
  held=$(mktemp -p "$work")
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  WINEPREFIX=$prefix wineserver -w
  # A console program without a display, the first of the prefix's server, kept waiting on its input until that is closed.
  mkfifo "$work/holder-input"
  (
    unset DISPLAY
    WINEPREFIX=$prefix WINEDEBUG=-all wine cmd <"$work/holder-input" >/dev/null 2>&1
  ) &
  holder=$!
  exec {holder_input}>"$work/holder-input"
  for _ in $(seq 100); do desktop_up && break; sleep 0.2; done
  desktop_up || fail "no desktop began in the example's prefix for a program without a display"
  DISPLAY=$display WINEPREFIX=$prefix WINEDEBUG=-all wine "$work/root/tools/channel-host.exe" \
    validate "$module" --only pass-frame-rendered 2>&1 | tr -d '\r' >"$held"
  grep -qF "though DISPLAY is set: this Wine prefix's desktop began without a display and keeps none; end the prefix's server (wineserver -k, same WINEPREFIX) or use a fresh prefix" "$held" ||
    fail "with the prefix's desktop held without a display, validate said: $(cat "$held")"
  exec {holder_input}>&-
  wait "$holder"
  DISPLAY=$display expect_validated "$work/build" "the example right after a run without a display"
  [ -n "${xvfb_pid:-}" ] && stop_xvfb "$xvfb_pid"
fi
# Without Wine's headers the toolchain names the package that has them.
if [ -n "$compiler" ]; then
  configure_module "$sdk/example" "$work/no-wine-build" "$sdk" -DWINE_INCLUDE_DIR="$work/no-wine" \
    >"$work/no-wine.log" 2>&1 && fail "configured without Wine's headers"
  grep -q "Wine.s headers are missing" "$work/no-wine.log" && grep -q "libwine-dev" "$work/no-wine.log" ||
    { cat "$work/no-wine.log" >&2; fail "without Wine's headers the error does not name libwine-dev"; }
fi
[ $status -eq 0 ] && echo "the example builds, validates and runs from the installed SDK alone"
exit $status
