# module-author.sh: sourced by the checks that follow a module's author from installed packages
# (check-sdk-example.sh, check-new-author.sh), after they set `compiler` (empty for a native
# build tree). It gives them a scratch folder `work` removed at exit, `fail` that marks the check
# failed and goes on, and the steps of the README: configure, build, validate, run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The author works in the scratch folder, not in the project's build tree, whose path may be
# longer than Wine takes for a working folder.
cd "$work" || exit 1
status=0
fail() { echo "FAILED: $1" >&2; status=1; }

# logged LOG COMMAND...: COMMAND with its output in LOG; when it fails, LOG is shown and the check
# ends.
logged() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
}

# take_package SOURCE: the package as an author has it, its folder in `package`: a build tree's two
# components installed into a fresh folder as the package lays them out, or a package file
# (.tar.gz or .zip) unpacked, which must hold one folder, named after the package, and nothing
# beside it.
take_package() {
  local source=$1 name top
  case $source in
    *.tar.gz | *.zip)
      name=$(basename "$source")
      name=${name%.tar.gz}
      name=${name%.zip}
      mkdir "$work/unpacked"
      if [[ $source == *.zip ]]; then
        logged "$work/unpack.log" unzip -q "$source" -d "$work/unpacked"
      else
        logged "$work/unpack.log" tar -xzf "$source" -C "$work/unpacked"
      fi
      top=$(ls -A "$work/unpacked")
      if [ "$top" != "$name" ]; then
        echo "FAILED: $source unpacks into \"$top\", not the one folder $name" >&2
        exit 1
      fi
      package=$work/unpacked/$name
      ;;
    *)
      package=$work/package
      for component in module tools; do
        logged "$work/install-$component.log" \
          cmake --install "$source" --component $component --prefix "$package"
      done
      ;;
  esac
}

# configure_module SOURCE BUILD SDK [OPTION...]: the first of the README's two commands, from the
# scratch folder, with the SDK's toolchain file and `compiler` for a Windows build tree.
configure_module() {
  local options=(-DCMAKE_PREFIX_PATH="$3" "${@:4}")
  if [ -n "$compiler" ]; then
    options+=(-DCMAKE_TOOLCHAIN_FILE="$3/lib/cmake/ChannelSDK/windows-x86.toolchain.cmake"
              -DCMAKE_CXX_COMPILER="$compiler")
  fi
  (cd "$work" && cmake -S "$1" -B "$2" "${options[@]}")
}

# expect_validated BUILD WHAT: the module's validation in BUILD (its ctest) passes with no check
# failed or skipped; otherwise its output is shown and the check fails, naming WHAT.
expect_validated() {
  local validation
  validation=$(ctest --test-dir "$1" --output-on-failure -V 2>&1)
  if ! grep -q "100% tests passed" <<<"$validation" ||
     ! grep -Eq " ([0-9]+) checks: \1 passed, 0 failed, 0 skipped" <<<"$validation"; then
    echo "$validation" >&2
    fail "a check of $2 failed or was skipped"
  fi
}

# built_module BUILD GUID: the module file a build made, .so or .dll.
built_module() {
  find "$1" -maxdepth 1 -name "$2.*" \( -name "*.so" -o -name "*.dll" \)
}

# installed_host ROOT WINE_PREFIX ARGUMENTS...: channel-host of the installed tools in ROOT, with
# standard error on standard output; for a Windows build tree through the SDK's Wine runner, in
# WINE_PREFIX, which gives plain lines.
installed_host() {
  local root=$1 prefix=$2
  shift 2
  if [ -n "$compiler" ]; then
    "$root/sdk/lib/cmake/ChannelSDK/run-under-wine.sh" "$prefix" "$root/tools/channel-host.exe" \
      "$@" 2>&1
  else
    "$root/tools/channel-host" "$@" 2>&1
  fi
}
