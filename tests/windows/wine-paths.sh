# wine-paths.sh: sourced by what runs programs in the tier's prefix (WINEPREFIX set). Wine takes
# no path of MAX_PATH or more for a program that starts another, for a folder on WINEPATH
# (wineboot crashes on one) or for a working folder (it starts the program in C:\windows instead,
# where "/tmp/x" is C:\tmp\x), which a deep build tree gives.

# wine_dll_path FOLDER: sets WINEPATH to FOLDER, by the drive wine-tier.sh made of it when there
# is one.
wine_dll_path() {
  if [ "$(readlink "$WINEPREFIX/dosdevices/h:" 2>/dev/null)" = "$1" ]; then
    export WINEPATH="H:\\"
  else
    export WINEPATH="Z:${1//\//\\}"
  fi
}

# wine_working_folder: from a working folder too long for Wine, whose programs are given absolute
# paths, into the system's temporary folder.
wine_working_folder() {
  [ $((${#PWD} + 40)) -lt 260 ] || cd "${TMPDIR:-/tmp}"
}
