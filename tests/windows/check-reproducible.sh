#!/usr/bin/env bash
# check-reproducible.sh SOURCE_DIR WORK_FOLDER COMPILER
# Builds the Windows binaries and their ZIP twice, from two copies of the source in different
# folders, and compares them: a build of one commit gives the same bytes wherever it is made.
set -euo pipefail
source_dir=$1 work=$2 compiler=$3
rm -rf "$work"
copies=("$work/a/src" "$work/elsewhere/b/src")
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  # What the working tree holds, committed or not, without build trees.
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
     tar --null -T - -cf -) | tar -xf - -C "$copy"
  cmake -S "$copy" -B "$copy/build" -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/windows-x86.toolchain.cmake" \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$copy.configure.log"
  cmake --build "$copy/build" -j 4 --target clearscreen channel-host >"$copy.build.log"
  (cd "$copy/build" && cpack -G ZIP >"$copy.cpack.log")
done
status=0
for file in host-install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll host-install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.pdb \
            host-install/Veltrane.dll host-install/channel-host.exe ClearScreen-*-win32.zip; do
  hashes=$(cd "${copies[0]}/build" && sha256sum $file; cd "${copies[1]}/build" && sha256sum $file)
  if [ "$(echo "$hashes" | cut -d' ' -f1 | uniq | wc -l)" != 1 ]; then
    echo "$file differs between the two builds:" >&2
    echo "$hashes" >&2
    status=1
  else
    echo "$file: the same in both builds ($(echo "$hashes" | head -c 16))"
  fi
done
[ $status = 0 ] && rm -rf "$work"
exit $status
