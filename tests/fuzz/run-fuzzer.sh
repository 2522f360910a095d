#!/usr/bin/env bash
# run-fuzzer.sh FUZZER CORPUS SECONDS SEED...
# Fuzzes for SECONDS from the seed files (those that exist) plus what earlier runs found; any
# finding fails, and so does one input that takes more than 5 s or makes the process larger than
# 1 GiB: far above what reading any real input needs.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3
shift 3
mkdir -p "$corpus"
for seed in "$@"; do
  if [ -f "$seed" ]; then cp "$seed" "$corpus"/; fi
done
cd "$(dirname "$corpus")"
exec "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -print_final_stats=1 \
  "$corpus"
