#!/usr/bin/env bash
# make-prefix.sh WINE_RUN PREFIX DLL_FOLDER
# Makes the project's Wine prefix, in which a crashing program ends instead of waiting on
# Wine's crash dialog.
set -euo pipefail
wine_run=$1 prefix=$2 dll_folder=$3
"$wine_run" "$prefix" "$dll_folder" wineboot --init
"$wine_run" "$prefix" "$dll_folder" reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" \
  /v Auto /t REG_SZ /d 1 /f >/dev/null
"$wine_run" "$prefix" "$dll_folder" reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog \
  /t REG_DWORD /d 0 /f >/dev/null
