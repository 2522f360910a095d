#!/usr/bin/env bash
# check-init-dll-tests-allocation.sh OBJDUMP MODULE_DLL
# In the built InitDLL, the allocation's result is tested before the constructor is reached:
# a compiler that takes the allocation for one that cannot give null drops that test.
set -euo pipefail
objdump=$1 module=$2
listing=$("$objdump" -d --no-show-raw-insn "$module")
# Here-strings, not pipes: awk ending first would fail a piped echo under pipefail.
body=$(awk '/^[0-9a-f]+ <InitDLL>:/{inside=1; next} inside {print} inside && /\sret/ {exit}' <<<"$listing")
[ -n "$body" ] || { echo "no InitDLL in the disassembly of $module" >&2; exit 1; }
# The instructions from the allocation's call up to the constructor's call or jump.
between=$(awk '/call/ && !seen {seen=1; next} seen && /Wim_DX8_ClearScreen@@QAE@XZ/ {exit} seen' <<<"$body")
if ! grep -Eq '\s(test|cmp)l?\s' <<<"$between"; then
  echo "InitDLL reaches the constructor without testing the allocation:" >&2
  echo "$body" >&2
  exit 1
fi
echo "InitDLL tests the allocation before constructing"
