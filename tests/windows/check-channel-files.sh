#!/usr/bin/env bash
# check-channel-files.sh WINE_RUN PREFIX HOST_INSTALL FIXTURES
# The committed channel files, loaded by channel-host.exe into the module DLL under Wine: each
# sound or odd one gives the settings it means, each damaged one its one-line error, as natively.
set -uo pipefail
wine_run=$1 prefix=$2 install=$3 fixtures=$4
module=$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll
status=0
# file|what the run must print: the pass's Clear, or the error after the file's path
cases=(
  "no_blocks.chn|Clear(0, null, TARGET|ZBUFFER|STENCIL, 0x00000000, 1, 0) -> D3D_OK"
  "color_byte_2.chn|Clear(0, null, TARGET|ZBUFFER|STENCIL, 0x00000000, 1, 0) -> D3D_OK"
  "empty_payloads.chn|Clear(0, null, TARGET|ZBUFFER|STENCIL, 0x00000000, 1, 0) -> D3D_OK"
  "legacy_depth_0.chn|Clear(0, null, TARGET|ZBUFFER|STENCIL, 0x00000000, 1, 0) -> D3D_OK"
  "legacy_depth_1.chn|Clear(0, null, TARGET|STENCIL, 0x00000000, 1, 0) -> D3D_OK"
  "legacy_depth_255.chn|Clear(0, null, TARGET|STENCIL, 0x00000000, 1, 0) -> D3D_OK"
  "legacy_then_current_depth.chn|Clear(0, null, TARGET|ZBUFFER|STENCIL, 0x00000000, 1, 0) -> D3D_OK"
  "current_then_legacy_depth.chn|Clear(0, null, TARGET|STENCIL, 0x00000000, 1, 0) -> D3D_OK"
  "oversized_blocks.chn|Clear(0, null, 0, 0x00000000, 1, 0) -> D3D_OK"
  "no_base_part.chn|: the channel's base part (its \"NAME\" block) is missing or damaged"
  "size_past_end.chn|: byte 56: block \"CLCO\" declares 2147483632 payload bytes, but channel 0 has 1 left"
  "truncated.chn|: byte 28: channel 0 declares 38 bytes of blocks, but only 33 are left in the file"
  "wrong_magic.chn|: byte 0: this is not a channel file (no \"VCHF\" magic)"
  "wrong_version.chn|: byte 4: version 2 is not supported (this host reads version 1)"
)
for entry in "${cases[@]}"; do
  file=${entry%%|*} expected=${entry#*|} trace=()
  [[ "$expected" == Clear* ]] && trace=(--trace)
  output=$(timeout 60 "$wine_run" "$prefix" "$install" "$install/channel-host.exe" run "$module" \
    --load "$fixtures/$file" "${trace[@]}" 2>&1 | tr -d '\r')
  code=${PIPESTATUS[0]}
  if [ ${#trace[@]} -gt 0 ]; then
    [ "$code" = 0 ] && [[ "$output" == *"[frame 1] $expected"* ]]
  else
    [ "$code" = 2 ] && [ "$(printf '%s\n' "$output" | grep -c .)" = 1 ] &&
      [[ "$output" == *"$fixtures/$file$expected" ]]
  fi || { echo "FAILED ($file): status $code, expected \"$expected\"; output:" >&2
          printf '%s\n' "$output" >&2; status=1; continue; }
  echo "ok: $file"
done
exit $status
