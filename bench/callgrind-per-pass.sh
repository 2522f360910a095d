#!/usr/bin/env bash
# callgrind-per-pass.sh PASS_DRIVER
# Instructions per clear pass, for the module and for its floor: each is run for 1000 and for
# 3000 passes under callgrind, and the difference divided by 2000, so set-up costs cancel out.
set -euo pipefail
driver=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$driver" "$1" "$2" 2>"$work/log"
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/log"
}
per_pass() {
  local low high
  low=$(instructions "$1" 1000)
  high=$(instructions "$1" 3000)
  echo $(((high - low) / 2000))
}
module=$(per_pass module)
floor=$(per_pass floor)
echo "module: $module instructions per pass"
echo "floor:  $floor instructions per pass"
echo "module - floor: $((module - floor)) instructions per pass"
