#!/usr/bin/env bash
# check-channel-host-png.sh WINE_RUN PREFIX HOST_INSTALL PNG_PIXELS OUTPUT_PNG
# channel-host.exe under Wine writes the PNG that the native channel-host writes for the same
# arguments: every pixel (255, 127, 0).
set -euo pipefail
wine_run=$1 prefix=$2 install=$3 png_pixels=$4 output=$5
rm -f "$output"
"$wine_run" "$prefix" "$install" "$install/channel-host.exe" run \
  "$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll" --rgb 1,0.5,0 --size 32x16 --png "$output"
pixels=$(python3 "$png_pixels" "$output")
if [ "$pixels" != "32x16 ff7f00:512" ]; then
  echo "expected every pixel ff7f00 in a 32x16 image, read: $pixels" >&2
  exit 1
fi
echo "the PNG holds 32x16 pixels of ff7f00"
