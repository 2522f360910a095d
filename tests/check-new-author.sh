#!/usr/bin/env bash
# check-new-author.sh PACKAGE SOURCE_DIR [COMPILER]
# A new author with the packages alone: PACKAGE, a build tree whose two components are installed
# into a fresh folder as the package lays them out, or a package file, unpacked; its README names
# no path that the package lacks; the package's module validates as the README says; the module
# of tests/new_author (two slots, a 4-byte and a 2-byte setting kept through the SDK's
# wide_setting.h) built against it as the README says (for a Windows build tree with the SDK's
# toolchain file and COMPILER), validated with no failure and no skip, its save read with dump,
# and its settings set with run --block.
set -uo pipefail
source_dir=$2 compiler=${3:-}
source "$(dirname "$0")/module-author.sh"
take_package "$1"

# Every path the README gives inside the package is there; none of the source tree's is named.
readme=$package/README.md
for path in $(sed 's|\$PWD/| |g' "$readme" |
              grep -oE '(^|[^A-Za-z0-9_./-])(module|tools|sdk)/[A-Za-z0-9_./-]*[A-Za-z0-9_]' |
              sed -E 's/^[^a-z]//' | sort -u); do
  [ -e "$package/$path" ] || fail "the README names $path, which the package lacks"
done
if grep -nE '(scripts|veltrane|clearscreen|channel-host|winrt|tests|bench|cmake)/' "$readme" |
   grep -vE 'sdk/lib/cmake/' >&2; then
  fail "the README names folders of the source tree"
fi

# Under Wine the README names the prefix, its making, the display and Windows' line ends.
if [ -n "$compiler" ]; then
  for words in WINEPREFIX "wine wineboot -i" "export DISPLAY" "CR LF"; do
    grep -qF -- "$words" "$readme" || fail "the README's Wine notes do not say \"$words\""
  done
fi

# The README's "Checking the module", for the side this check takes.
if [ -n "$compiler" ]; then packaged=$(ls "$package"/module/*.dll); else packaged=$(ls "$package"/module/*.so); fi
validation=$(installed_host "$package" "$work/wine-prefix" validate "$packaged")
grep -Eq "^([0-9]+) checks: \1 passed, 0 failed, 0 skipped$" <<<"$validation" ||
  fail "the package's module does not validate: $validation"

cp -r "$source_dir/tests/new_author" "$work/my-module"
logged "$work/configure.log" configure_module my-module my-module-build "$package/sdk"
logged "$work/build.log" cmake --build "$work/my-module-build"
expect_validated "$work/my-module-build" "the new module"

module=$(built_module "$work/my-module-build" 5E7C1B20-9A3D-4F61-8B42-C01D6E953A77)
host() { installed_host "$package" "$work/my-module-build/pulse-wine-prefix" "$@"; }
# The defaults: a period of 4 frames, no flags; the first frame at full level is 255 / 4.
run=$(cd "$work" && host run "$module" --value 0=1 --save defaults.chn)
[[ "$run" == "Pulse: ran 1 frame on a 64x64 device; pixel (0,0) is 0x3f3f3f; saved defaults.chn" ]] ||
  fail "run with the defaults gave: $run"
dump=$(cd "$work" && host dump defaults.chn)
for line in "  PER0      1  04 " "  PER1      1  00 " "  PER3      1  00 " "  FLG0      1  00 " "  FLG1      1  00 "; do
  grep -qF -- "$line" <<<"$dump" || fail "dump shows no \"$line\": $dump"
done
# A period of 2 and the inverted flag, set through the blocks: 255 - 255 / 2; then saved.
run=$(cd "$work" && host run "$module" --value 0=1 --block PER0=02 --block FLG1=01 --save set.chn)
[[ "$run" == "Pulse: ran 1 frame on a 64x64 device; pixel (0,0) is 0x808080; saved set.chn" ]] ||
  fail "run --block gave: $run"
json=$(cd "$work" && host dump set.chn --json)
grep -qF '{"tag": "PER0", "size": 1, "hex": "02", "text": "."}' <<<"$json" &&
  grep -qF '{"tag": "FLG1", "size": 1, "hex": "01", "text": "."}' <<<"$json" ||
  fail "the saved blocks are not those set: $json"
[ $status -eq 0 ] && echo "a module of a new author's own builds, validates, dumps and is set from the packages alone"
exit $status
