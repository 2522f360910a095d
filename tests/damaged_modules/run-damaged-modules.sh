#!/usr/bin/env bash
# run-damaged-modules.sh MODULE WORK SECONDS MEGABYTES -- COMMAND...
# Makes the damaged copies of MODULE in WORK and runs COMMAND's info and validate on each.
set -euo pipefail
here=$(dirname "$0")
module=$1 work=$2 seconds=$3 megabytes=$4
shift 4
python3 "$here/make_damaged_modules.py" "$module" "$work"
exec python3 "$here/check_damaged_modules.py" "$work" "$seconds" "$megabytes" "$@"
