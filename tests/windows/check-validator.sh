#!/usr/bin/env bash
# check-validator.sh WINE_RUN PREFIX HOST_INSTALL SAMPLE_MODULES
# Runs channel-host.exe validate under Wine on the module DLL and on the sample DLLs, and checks
# which checks fail for each: crashes and hangs included, each in a process of its own.
set -uo pipefail
wine_run=$1 prefix=$2 install=$3 samples=$4
sample=3C9F5E21-7A4B-4C8D-9E1F-0123456789AB
# Three validations at a time: each check is a process of its own with a device, so the run
# waits on them more than on the processor.
parallel=3
# The TZ sample sets it: it must be a change.
unset TZ
results=$(mktemp -d) deep=$(mktemp -d)
trap 'rm -rf "$results" "$deep"' EXIT
count=0
# expect MODULE FAILED_CHECKS [OPTIONS...]: one validation, in the background; with says=TEXT
# before it, the report must hold TEXT too.
expect() {
  local module=$1 expected=$2 report=$results/$((count++))
  shift 2
  (
    output=$("$wine_run" "$prefix" "$install" "$install/channel-host.exe" validate "$module" "$@" \
      2>/dev/null)
    failed=$(echo "$output" | awk '$2 == "FAIL" {print $1}' | tr -d '\r' | paste -sd, -)
    if [ "$failed" != "$expected" ] || ! grep -q "^[0-9]* checks\?: " <<<"$output" ||
      ! grep -qF -- "${says:-}" <<<"$output"; then
      { echo "$module: failed checks \"$failed\", expected \"$expected\"${says:+, saying \"$says\"}"
        echo "$output"; } >"$report.failed"
    else
      echo "$(basename "$(dirname "$module")")/$(basename "$module"): failed \"$failed\" as expected" >"$report.passed"
    fi
  ) &
  while [ "$(jobs -rp | wc -l)" -ge $parallel ]; do wait -n; done
}
expect "$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll" ""
expect "$samples/correct/$sample.dll" ""
# Imports every function a watch patches, and calls none in a pass.
expect "$samples/imports_watched_calls/$sample.dll" ""
# Blocks of odd sizes from _aligned_malloc, each aligned as asked.
expect "$samples/asks_aligned_blocks/$sample.dll" ""
# An instance made in a room of its own when the heap gives nothing.
expect "$samples/keeps_spare_instance/$sample.dll" ""
expect "$samples/new_type_address/$sample.dll" "get-type-stable"
expect "$samples/misnamed/3C9F5E21-7A4B-4C8D-9E1F-0123456789AC.dll" "file-name"
expect "$samples/reports_twice/$sample.dll" "no-service"
expect "$samples/allocates_in_pass/$sample.dll" "pass-allocates-nothing"
expect "$samples/clears_without_render_check/$sample.dll" "pass-frame-rendered"
expect "$samples/crashes_after_load/$sample.dll" "pass-allocates-nothing,pass-real-time,many-frames,copies,damaged-files,reads-written-memory"
expect "$samples/clears_first_frame_only/$sample.dll" "pass-no-device,many-frames"
expect "$samples/zero_secondary_guid/$sample.dll" "type-record"
expect "$samples/undeclared_lookup/$sample.dll" "dependencies-cover-lookups"
expect "$samples/stencil_unasked/$sample.dll" "clear-arguments"
expect "$samples/unchecked_allocation/$sample.dll" "init-dll"
expect "$samples/load_ignores_payload/$sample.dll" "settings-round-trip"
# Its loader hangs; the checks around it start Wine processes and devices, which with every tier
# running side by side can take more than 5 s: the default limit holds for them.
expect "$samples/retries_missing_block/$sample.dll" "damaged-files"
expect "$samples/block_overrun/$sample.dll" "save-load-fixed-point,damaged-files,settings-round-trip"
# Wine loads a module whose imports the host lacks (Windows refuses it); the file shows them.
expect "$samples/missing_host_name/$sample.dll" "binary-interface"
expect "$samples/decorated_entry_point/$sample.dll" "entry-points,binary-interface"
# The Windows target has no C++ exceptions: the sample raises one as the MSVC ABI throws it.
says="a C++ exception that nothing caught, thrown out of the module's code" \
  expect "$samples/throws_from_init_dll/$sample.dll" "init-dll" --only init-dll
says="assigning a SampleChannel to itself saves block" \
  expect "$samples/assignment_resets_first/$sample.dll" "copies"
says="assigning a SampleChannel to itself has the name \"\", its source \"SampleClear\"" \
  expect "$samples/assignment_rebuilds_in_place/$sample.dll" "copies"
says="copy construction of SampleChannel saves block \"SMPL\" otherwise than its source" \
  expect "$samples/copy_forgets_level/$sample.dll" "copies"
says="copy construction of SampleChannel saves block \"SMPL\" otherwise than its source" \
  expect "$samples/inline_copy_forgets_level/$sample.dll" "copies"
says="a pass reads child slot 2, which is not declared (GetChild(2) -> null)" \
  expect "$samples/reads_undeclared_slot/$sample.dll" "child-slots-cover-reads"
expect "$samples/grows_history_in_pass/$sample.dll" "pass-allocates-nothing"
expect "$samples/aligned_scratch_in_pass/$sample.dll" "pass-allocates-nothing"
expect "$samples/name_copy_after_load/$sample.dll" "pass-allocates-nothing"
expect "$samples/forgets_after_eight_frames/$sample.dll" "many-frames"
expect "$samples/lookup_in_pass/$sample.dll" "dependencies-cover-lookups"
says="after the device was taken away: Clear(" \
  expect "$samples/keeps_first_device/$sample.dll" "pass-no-device"
says="kept 1 heap block after it was deleted: 64 bytes taken during InitDLL" \
  expect "$samples/leaks_on_delete/$sample.dll" "frees-on-delete"
# Faults of the module's heap, named with the block's size, the call it was taken during, the
# call under way and the module's own code (past msvcrt's memcpy). A block lies against its guard
# page at its end and at its start in turn: an overrun or underrun faults at once in one
# placement and shows at the free in the other. An overrun in the constructor is met by every
# check that makes an instance: two stand for all.
says="wrote past the end of a block of 56 bytes taken during InitDLL, 3 bytes after it, during InitDLL ($sample.dll+0x" \
  expect "$samples/writes_past_instance/$sample.dll" "init-dll,frees-on-delete" \
  --only entry-points,init-dll,frees-on-delete
says="wrote past the end of a block of 32 bytes taken during InitDLL, 16 bytes after it, during InitDLL ($sample.dll+0x" \
  expect "$samples/writes_into_guard_page/$sample.dll" "init-dll,frees-on-delete" \
  --only entry-points,init-dll,frees-on-delete
says="read past the end of a block of 24 bytes taken during InitDLL, reaching the byte after it, during the pass of frame 1 ($sample.dll+0x" \
  expect "$samples/reads_past_small_block/$sample.dll" "pass-empty-slots" --only entry-points,pass-empty-slots,frees-on-delete
says="init-dll                    FAIL  observed: crashed: wrote before the start of a block of 24 bytes taken during InitDLL, 4 bytes before it, during InitDLL ($sample.dll+0x" \
  expect "$samples/writes_before_small_block/$sample.dll" "init-dll,frees-on-delete" --only entry-points,init-dll,frees-on-delete
says="frees-on-delete             FAIL  observed: crashed: wrote 4 bytes before a block of 24 bytes taken during InitDLL, seen when it was freed during the deleting destructor ($sample.dll+0x" \
  expect "$samples/writes_before_small_block/$sample.dll" "init-dll,frees-on-delete" --only entry-points,init-dll,frees-on-delete
says="wrote before the start of a block of 4096 bytes taken during InitDLL, 4 bytes before it, during InitDLL ($sample.dll+0x" \
  expect "$samples/writes_before_page_block/$sample.dll" "init-dll" --only entry-points,init-dll
says="wrote past the end of a block of 24 bytes taken during LoadChannel, reaching the byte after it, during LoadChannel ($sample.dll+0x" \
  expect "$samples/load_copies_past_block/$sample.dll" "settings-round-trip" --only entry-points,settings-round-trip
says="read a block of 16 bytes freed during LoadChannel (taken during InitDLL), 0 bytes into it, during the pass of frame " \
  expect "$samples/reads_freed_block/$sample.dll" "pass-allocates-nothing,pass-real-time,many-frames,copies,damaged-files,reads-written-memory"
# Fresh blocks are filled, twice otherwise: a member never set changes the clear colour.
says="pass 1 of a new instance: Clear(0, null, TARGET, 0x007e7e7e, 1, 0) -> D3D_OK with fresh heap memory 0xcd, Clear(0, null, TARGET, 0x007f7f7f, 1, 0) -> D3D_OK with 0x32" \
  expect "$samples/uninitialised_tint/$sample.dll" "reads-written-memory" --only entry-points,reads-written-memory
says="freed a block twice: a block of 64 bytes taken during InitDLL, freed first during the deleting destructor, again during the deleting destructor ($sample.dll+0x" \
  expect "$samples/copies_share_buffer/$sample.dll" \
  "dependencies-cover-lookups,child-slots-cover-reads,pass-allocates-nothing,pass-real-time,many-frames,copies,frees-on-delete,reads-written-memory,leaves-host-state"
says=", which no heap gave, during an assignment ($sample.dll+0x" \
  expect "$samples/frees_static_name/$sample.dll" "dependencies-cover-lookups,child-slots-cover-reads,copies,frees-on-delete,leaves-host-state"
# The SDK's runtime takes and frees through msvcrt.dll's operators, so a free by another
# allocator than took the block is named; delete of new[]'s objects frees past their count.
says="freed with delete a block of 24 bytes taken by new[] during InitDLL, during InitDLL ($sample.dll+0x" \
  expect "$samples/frees_array_with_delete/$sample.dll" "init-dll" --only entry-points,init-dll
says="freed with delete a block of 36 bytes taken by new[] during InitDLL, 4 bytes into it, past the count new[] keeps, during InitDLL (" \
  expect "$samples/frees_object_array_with_delete/$sample.dll" "init-dll" --only entry-points,init-dll
# init-dll's last InitDLL, after one given no memory, is guarded as every other.
says="init-dll                    FAIL  observed: crashed: wrote " \
  expect "$samples/overwrites_header_after_no_memory/$sample.dll" "init-dll" --only entry-points,init-dll
# The module's imports are patched as the loader binds them, before its static constructors run.
says="wrote to a block of 16 bytes freed during the module's unload (taken during the module's load), 0 bytes into it, during the module's unload ($sample.dll+0x" \
  expect "$samples/writes_freed_at_unload/$sample.dll" "unload" --only entry-points,unload
says="kept 1 heap block after it was deleted: 16 bytes taken during InitDLL" \
  expect "$samples/holds_5001_blocks/$sample.dll" "frees-on-delete"
says="kept 1 heap block after it was deleted: 16 bytes taken during InitDLL" \
  expect "$samples/holds_100000_blocks/$sample.dll" "frees-on-delete" --only entry-points,frees-on-delete
# A block of the process heap (HeapAlloc), too large for the guarded pool, is followed all the same.
says="kept 1 heap block after it was deleted: 100000 bytes taken during InitDLL" \
  expect "$samples/leaks_large_block/$sample.dll" "frees-on-delete"
# The size of a guarded block asked through _msize and HeapSize is the size the module asked for.
expect "$samples/asks_block_sizes/$sample.dll" ""
says="1 thread started while the module loaded" expect "$samples/thread_at_load/$sample.dll" "threads"
# CreateThread takes no memory through the module's heap imports.
expect "$samples/thread_per_instance/$sample.dll" "threads"
expect "$samples/type_built_on_first_call/$sample.dll" "type-built-at-load"
expect "$samples/no_channel_name/$sample.dll" "channel-name"
says="of 4 bytes came back with its first byte alone read" \
  expect "$samples/wide_setting_one_byte/$sample.dll" "settings-round-trip"
expect "$samples/rounds_upward_after_pass/$sample.dll" "leaves-host-state"
expect "$samples/saves_base_twice/$sample.dll" "save-load-fixed-point"
says="loading the module: the x87 control word" \
  expect "$samples/rounds_upward_at_load/$sample.dll" "leaves-host-state"
# Every check deletes instances and so frees the validator's own service; virtual-delete lends
# one of the heap's and names the fault.
says="the destructor deleted the DirectGraphics it borrowed" \
  expect "$samples/deletes_borrowed_service/$sample.dll" "virtual-delete" --only virtual-delete
# Wine's loader swallows a fault in a DllMain: the unload check sees it at its first chance.
says="crashed while the module was unloaded: access violation at" \
  expect "$samples/crashes_at_unload/$sample.dll" "unload"
# The default time limit: under load a check with a device may take more than a few seconds.
says="the unload did not end within 10 s" expect "$samples/hangs_at_unload/$sample.dll" "unload"
says="1 thread started while the module was unloaded" \
  expect "$samples/thread_at_unload/$sample.dll" "unload"
expect "$samples/changes_folder_in_pass/$sample.dll" "leaves-host-state"
# A pass that ends its process fails every check that runs one.
pass_checks=dependencies-cover-lookups,child-slots-cover-reads,pass-empty-slots,pass-no-device,pass-frame-rendered
pass_checks+=,pass-allocates-nothing,pass-real-time,many-frames,clear-arguments,copies,damaged-files
pass_checks+=,frees-on-delete,reads-written-memory,threads,leaves-host-state
expect "$samples/exits_in_pass/$sample.dll" "$pass_checks"
says="crashed: stack overflow at" expect "$samples/recurses_in_pass/$sample.dll" "$pass_checks"
# What the module shares with the host, changed; and what a pass must not call, named.
says="loading the module: the unhandled-exception filter was replaced" \
  expect "$samples/replaces_crash_handlers/$sample.dll" "leaves-host-state"
says='InitDLL: the environment variable TZ went from unset to "UTC"' \
  expect "$samples/sets_tz_in_constructor/$sample.dll" "leaves-host-state"
says="a pass: the calling thread's priority went from 0 to -2" \
  expect "$samples/lowers_priority_in_pass/$sample.dll" "leaves-host-state"
says="LoadChannel: the umask went from " \
  expect "$samples/sets_umask_in_load/$sample.dll" "leaves-host-state"
says="SaveChannel: the calling thread's processors went from " \
  expect "$samples/pins_thread_in_save/$sample.dll" "leaves-host-state"
says="loading the module: the vectored exception handlers went from " \
  expect "$samples/adds_fault_handler/$sample.dll" "leaves-host-state"
says="DoDependencyInit: standard output went to another file" \
  expect "$samples/redirects_output/$sample.dll" "leaves-host-state"
says="InitDLL: the error mode went from" \
  expect "$samples/blocks_interrupt/$sample.dll" "leaves-host-state"
says="InitDLL: stdout's buffer went from the C library's to 4096 bytes at 0x" \
  expect "$samples/buffers_output_in_instance/$sample.dll" "leaves-host-state"
says="the pass of frame 1 called WriteFile" \
  expect "$samples/writes_line_in_pass/$sample.dll" "pass-real-time"
# printf, or the puts the compiler may make of it.
says="the pass of frame 1 called p" expect "$samples/prints_in_pass/$sample.dll" "pass-real-time"
says="the pass of frame 1 called Sleep" expect "$samples/sleeps_in_pass/$sample.dll" "pass-real-time"
says="the pass of frame 1 called EnterCriticalSection" \
  expect "$samples/locks_in_pass/$sample.dll" "pass-real-time"
says="the pass of frame 1 called fopen" \
  expect "$samples/opens_file_in_pass/$sample.dll" "pass-real-time"
# Built against the whole stand-in library: Veltrane.dll here has the names, the host does not.
expect "$samples/standin_loader_member/$sample.dll" "binary-interface"
expect "$samples/standin_function/$sample.dll" "binary-interface"
# A module at a path far longer than MAX_PATH loads, and its fault lines name it whole.
long=$deep/$(printf 'l%.0s' {1..100})/$(printf 'm%.0s' {1..100})/$(printf 'n%.0s' {1..60})
mkdir -p "$long" && cp "$samples/frees_static_name/$sample.dll" "$long/"
says=", which no heap gave, during an assignment ($sample.dll+0x" \
  expect "$long/$sample.dll" "copies" --only entry-points,file-name,copies
wait
status=0
for report in $(ls "$results" | sort -n); do
  case $report in
    *.failed) cat "$results/$report" >&2; status=1 ;;
    *) cat "$results/$report" ;;
  esac
done
# The stand-in's own name is named, decorated as the DLL imports it.
standin=$("$wine_run" "$prefix" "$install" "$install/channel-host.exe" validate \
  "$samples/standin_loader_member/$sample.dll" --only binary-interface 2>/dev/null | tr -d '\r')
if ! grep -qF "not of the host's interface: ?FoundBlockSize@OzmFileLoader@@QBEKXZ" <<<"$standin"; then
  { echo "standin_loader_member: the stand-in's own import is not named"; echo "$standin"; } >&2
  status=1
fi
# A module that exports no class has its copies skipped: not a pass, unless skips are allowed.
for allowed in "" --allow-skips; do
  skipped=$("$wine_run" "$prefix" "$install" "$install/channel-host.exe" validate \
    "$samples/unexported_class/$sample.dll" $allowed 2>&1 | tr -d '\r')
  code=${PIPESTATUS[0]}
  expected=$([ -n "$allowed" ] && echo 0 || echo 1)
  if [ "$code" != "$expected" ] ||
    ! grep -qF "30 checks: 29 passed, 0 failed, 1 skipped" <<<"$skipped" ||
    { [ -z "$allowed" ] && ! grep -qF "1 check was skipped, which is not a pass" <<<"$skipped"; }; then
    { echo "unexported_class ${allowed:-without --allow-skips}: status $code, expected $expected"
      echo "$skipped"; } >&2
    status=1
  fi
done
[ "$(ls "$results" | wc -l)" = "$count" ] || { echo "some validations gave no report" >&2; status=1; }
exit $status
