#!/usr/bin/env bash
# check-new-module.sh PACKAGE HOST SIDES [COMPILER]
# A new module in one command, from the package alone (PACKAGE: a build tree, installed as the
# package lays it out, or a package file, unpacked): `channel-host new-module` of the package's
# tools (HOST: native, or wine for channel-host.exe) makes its folder, and its ci/check.sh builds
# and tests each of SIDES ("native", "windows-x86" or both), the Windows side with COMPILER.
set -uo pipefail
host=$2 sides=$3 compiler=${4:-}
source "$(dirname "$0")/module-author.sh"
take_package "$1"

# new_module ARGUMENTS...: the package's new-module, standard error on standard output.
new_module() {
  if [ "$host" = wine ]; then
    "$package/sdk/lib/cmake/ChannelSDK/run-under-wine.sh" "$work/wine-prefix" \
      "$package/tools/channel-host.exe" new-module "$@" 2>&1
  else
    "$package/tools/channel-host" new-module "$@" 2>&1
  fi
}
made=$(new_module Glow --dir "$work/Glow")
[[ "$made" == "new module Glow, type GUID "* ]] || fail "new-module gave: $made"
# A folder in use and a name that is no identifier are refused, each in one line.
again=$(new_module Glow --dir "$work/Glow")
[ $? -eq 2 ] && [[ "$again" == "channel-host: $work/Glow: the folder is there and not empty"* ]] ||
  fail "new-module into its own folder again gave: $again"
wrong=$(new_module my-module --dir "$work/other")
[ $? -eq 2 ] && [[ "$wrong" == 'channel-host: "my-module" cannot name a module:'* ]] && [ ! -e "$work/other" ] ||
  fail "new-module my-module gave: $wrong"
[ -f "$work/Glow/.github/workflows/check.yml" ] && grep -q "ci/check.sh" "$work/Glow/.github/workflows/check.yml" ||
  fail "the folder holds no workflow that runs ci/check.sh"

# As the workflow runs it; a checkout keeps no mode bits that Wine did not write.
if ! (cd "$work/Glow" && CXX=${compiler:-clang++} bash ci/check.sh "$package/sdk") >"$work/check.log" 2>&1; then
  cat "$work/check.log" >&2
  fail "ci/check.sh of the new module failed"
fi
grep -qx "ci/check.sh: passed: $sides" "$work/check.log" ||
  fail "ci/check.sh did not check $sides: $(tail -1 "$work/check.log")"
for side in $sides; do
  grep -Eq "^([0-9]+) checks: \1 passed, 0 failed, 0 skipped$" \
    "$work/Glow/build/$side/Testing/Temporary/LastTest.log" ||
    fail "the $side module of new-module does not pass every check"
done
[ $status -eq 0 ] && echo "new-module makes a module whose ci/check.sh passes: $sides"
exit $status
