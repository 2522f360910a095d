#!/usr/bin/env bash
# run-fuzzer.sh FUZZER SEEDS CORPUS SECONDS
# Fuzzes for SECONDS from the seed fixtures plus what earlier runs found; any finding fails.
set -euo pipefail
fuzzer=$1 seeds=$2 corpus=$3 seconds=$4
mkdir -p "$corpus"
cp "$seeds"/*.chn "$corpus"/
cd "$(dirname "$corpus")"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$corpus"
