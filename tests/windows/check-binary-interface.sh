#!/usr/bin/env bash
# check-binary-interface.sh READOBJ MODULE_DLL EXPECTED_EXPORTS EXPECTED_IMPORTS
# Compares the DLL's export and import tables with the reviewed lists, so that a changed
# signature in the host interface or the module fails here, by name.
set -euo pipefail
readobj=$1 module=$2 expected_exports=$3 expected_imports=$4
status=0
compare() {
  local what=$1 expected=$2 actual=$3
  if ! diff -u <(grep -v "^#" "$expected") <(echo "$actual") >&2; then
    echo "the module's $what differ from $(basename "$expected") (lines above: - expected, + built)" >&2
    status=1
  fi
}
exports=$("$readobj" --coff-exports "$module" | sed -n 's/^ *Name: \(..*\)$/\1/p' | sort)
# Imports as "DLL symbol" lines.
imports=$("$readobj" --coff-imports "$module" |
  awk '/^  Name: /{dll=$2} /^  Symbol: /{print dll, $2}' | sort)
compare exports "$expected_exports" "$exports"
compare imports "$expected_imports" "$imports"
[ $status -eq 0 ] && echo "exports and imports match the reviewed lists"
exit $status
