#!/usr/bin/env bash
# check-fuzz.sh WINE_RUN PREFIX HOST_INSTALL SAMPLE_MODULES WORK
# Runs channel-host.exe fuzz under Wine: ClearScreen, the correct sample and the one importing
# every watched function hold for a fixed number of runs, a seed gives the sequence it gives
# natively, each sample fault that needs an order of calls is found and shrunk to the same calls
# as natively, and its replay file reproduces it.
set -uo pipefail
wine_run=$1 prefix=$2 install=$3 samples=$4 work=$5
sample=3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.dll
module=$install/AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll
mkdir -p "$work"
rm -f "$work"/*.failed
fail() { echo "FAIL: $*" >>"$work/$BASHPID.failed"; }
# fuzz ARGUMENTS...: its output, then a last line "status N".
fuzz() {
  { "$wine_run" "$prefix" "$install" "$install/channel-host.exe" fuzz "$@" 2>&1; echo "status $?"; } |
    tr -d '\r'
}

output=$(fuzz "$module" --seed 1 --runs 30)
grep -q "^fuzz: 30 runs, 3000 steps in .* steps/s; every run held$" <<<"$output" &&
  grep -q "^status 0$" <<<"$output" ||
  fail "ClearScreen did not hold for 30 runs: $(echo "$output" | tail -3)"

# holds SAMPLE RUNS WHAT: the sample's DLL holds for RUNS runs from seed 1.
holds() {
  output=$(fuzz "$samples/$1/$sample" --seed 1 --runs "$2")
  grep -q "every run held$" <<<"$output" && grep -q "^status 0$" <<<"$output" ||
    fail "$3 did not hold for $2 runs: $(echo "$output" | tail -3)"
}
# The sample exports a second class with copy operations, first in the DLL's sorted export table:
# copies are made by the channel's own class.
holds correct 30 "the correct sample"
# Blocks asked for with odd alignments hold, also in an InitDLL given no memory.
holds asks_aligned_blocks 30 "the sample asking aligned blocks"
# An instance made in a room of the module's own when the heap gives nothing holds.
holds keeps_spare_instance 100 "the sample keeping a spare instance"

# Nothing a watch patches, thunks or counts for it is the module's.
output=$(fuzz "$samples/imports_watched_calls/$sample" --seed 1 --runs 300)
grep -q "^fuzz: 300 runs, .* every run held$" <<<"$output" && grep -q "^status 0$" <<<"$output" ||
  fail "a module importing every watched function did not hold for 300 runs: $(echo "$output" | tail -3)"

expected_steps="InitDLL #0
DoDependencyInit #0
device given-back
Set #0 CSSB=df
CallChannel #0 new-frame
ConnectChild #0 slot 0 Value 0.5
ConnectChild #0 slot 3 Value -1
InitDLL #2
device taken-away
device taken-away
ConnectChild #2 slot 2 Value inf
CallChannel #0 same-frame"
output=$(fuzz "$module" --seed 7 --runs 1 --steps 12 --trace --no-dictionary)
steps=$(echo "$output" | grep -v '^  \|^run \|^fuzz:\|^status ')
[ "$steps" = "$expected_steps" ] || fail "seed 7 gave another sequence than natively: $steps"
grep -q "^  Clear(0, null, TARGET|ZBUFFER, 0x00000000, 1, 0) -> D3D_OK$" <<<"$output" ||
  fail "the trace shows no Clear of the real device"

# windows_path PATH: PATH as a Windows program under Wine names it, through drive Z:.
windows_path() {
  local path
  path=$(realpath -m "$1")
  echo "Z:${path//\//\\}"
}

# check_fault VARIANT RULE SHRUNK_STEPS: found from seed 1, shrunk to exactly those steps, replayed;
# with says=TEXT before it, what it found must say TEXT too; with at=PLACE, found at PLACE (as
# "the unload after step ") rather than at "step ".
check_fault() {
  local variant=$1 rule=$2 shrunk=$3 replay=$work/$1.replay
  rm -f "$replay"
  local found
  found=$(fuzz "$samples/$variant/$sample" --seed 1 --runs 20 --save-replay "$replay")
  grep -q "^FAIL $rule at ${at:-step }" <<<"$found" && grep -q "^status 1$" <<<"$found" &&
    grep -qF -- "${says:-}" <<<"$found" ||
    { fail "$variant: not found as $rule${says:+ saying \"$says\"}: $found"; return; }
  local steps
  steps=$(tail -n +5 "$replay" 2>/dev/null | grep -v '^#')
  [ "$steps" = "$shrunk" ] || fail "$variant: shrunk to \"$steps\", expected \"$shrunk\""
  # The shrunk sequence alone is printed, then the file's path; the file keeps the sequence
  # before shrinking, in lines read as nothing.
  ! grep -q "^sequence of seed" <<<"$found" &&
    [ "$(tail -2 <<<"$found")" = "replay file: $replay
status 1" ] && grep -q "^# before shrinking, [0-9]* steps:$" "$replay" ||
    fail "$variant: not the shrunk sequence alone, its file's path and the whole one kept: $found"
  local replayed
  replayed=$(fuzz "$samples/$variant/$sample" --replay "$replay")
  grep -q ": FAIL $rule at ${at:-step }" <<<"$replayed" && grep -q "^status 1$" <<<"$replayed" ||
    { fail "$variant: the replay did not fail: $replayed"; return; }
  echo "$variant: $rule, shrunk to $(echo "$shrunk" | wc -l) steps, replayed"
}
check_fault crashes_after_disconnect crash "InitDLL #0
ConnectChild #0 slot 0 Value 0
CallChannel #0 new-frame
ConnectChild #0 slot 0 null
CallChannel #0 new-frame" &
check_fault self_assignment_loses_room crash "InitDLL #0
SaveChannel #0
Assign #0 from #0
LoadChannel #0 intact" &
wait
check_fault nan_in_second_slot pass-allocates-nothing "InitDLL #0
ConnectChild #0 slot 1 Value nan
CallChannel #0 new-frame" &
check_fault tenth_frame clear-arguments "InitDLL #0
$(for i in 1 2 3 4 5 6 7 8 9 10; do echo "CallChannel #0 new-frame"; done)" &
wait
# What an instance's life leaves on the heap, seen through the C runtime's heap under Wine.
# Setting a block saves the channel first, as run --block does: the setting's save is the leak.
says="1 heap block not given back once every instance was deleted: 16 bytes taken during SaveChannel" \
  check_fault save_leaks frees-on-delete "InitDLL #0
Set #0 SMPL=4d" &
# A block of the process heap (HeapAlloc), too large for the guarded pool, which that walk misses.
says="1 heap block not given back once every instance was deleted: 100000 bytes taken during InitDLL" \
  check_fault leaks_large_block frees-on-delete "InitDLL #0" &
wait
# What validate asks of copies, asked after every copy and assignment.
check_fault assignment_rebuilds_in_place copies "InitDLL #0
Assign #0 from #0" &
check_fault copy_forgets_level copies "InitDLL #0
Set #0 SMPL=7f
CopyConstruct #1 from #0" &
wait
# Faults of the module's heap, found and named as natively.
says="crashed: freed a block twice: a block of 64 bytes taken during InitDLL" \
  check_fault copies_share_buffer crash "InitDLL #0
CopyConstruct #1 from #0" &
says="crashed: read a block of 16 bytes freed during LoadChannel (taken during InitDLL)" \
  check_fault reads_freed_block crash "InitDLL #0
Set #0 SMPL=7f
CallChannel #0 new-frame" &
check_fault reads_undeclared_slot child-slots-cover-reads "InitDLL #0
CallChannel #0 new-frame" &
wait
# Run again with fresh blocks filled otherwise: a member never set tints the colour.
says="FAIL reads-written-memory at step 3 of seed 1: Clear(0, null, TARGET, 0x00818181, 1, 0) -> D3D_OK with fresh heap memory 0xcd, Clear(0, null, TARGET, 0x00808080, 1, 0) -> D3D_OK with 0x32" \
  check_fault uninitialised_tint reads-written-memory "InitDLL #0
CallChannel #0 new-frame" &
# A read past a block once it ends on its guard page, and a memcpy past one placed at the
# module's code that called it.
says="crashed: read past the end of a block of 24 bytes taken during InitDLL, reaching the byte after it, during the pass of frame " \
  check_fault reads_past_small_block crash "InitDLL #0
CallChannel #0 new-frame
InitDLL #1" &
says="crashed: wrote past the end of a block of 24 bytes taken during LoadChannel, reaching the byte after it, during LoadChannel ($sample+0x" \
  check_fault load_copies_past_block crash "InitDLL #0
Set #0 SMPL=7f" &
wait
# What InitDLL changes shows in the instance made before the run, which counts as its first
# step; a fault while fuzz learns what the module declares is the module's. Each with status 1.
found_as() {
  local output
  output=$(fuzz "$samples/$1/$sample" --seed 1 --runs 20)
  grep -qF -- "$2" <<<"$output" && grep -q "^status 1$" <<<"$output" ||
    fail "$1: not found saying \"$2\": $output"
}
found_as blocks_interrupt "of seed 1: the error mode went from"
found_as buffers_output_in_instance \
  "FAIL leaves-host-state at step 1 of seed 1: stdout's buffer went from the C library's to 4096 bytes at 0x"
found_as writes_before_small_block "FAIL crash while learning what the module declares: crashed: wrote 4 bytes before a block of 24 bytes taken during InitDLL, seen when it was freed during the deleting destructor ($sample+0x"
found_as writes_before_page_block "FAIL crash while learning what the module declares: crashed: wrote before the start of a block of 4096 bytes taken during InitDLL, 4 bytes before it, during InitDLL ($sample+0x"
found_as frees_array_with_delete "FAIL crash while learning what the module declares: crashed: freed with delete a block of 24 bytes taken by new[] during InitDLL, during InitDLL ("
found_as frees_object_array_with_delete "FAIL crash while learning what the module declares: crashed: freed with delete a block of 36 bytes taken by new[] during InitDLL, 4 bytes into it, past the count new[] keeps"
# The module unloaded where its processes end, and an InitDLL given no memory now and then, as
# validate's unload and init-dll do: named as they name what breaks there. Only the runs before
# the unload show the last: found as a worker retires, run again alone and replayed to the unload.
found_as writes_freed_at_unload "FAIL unload while learning what the module declares: crashed while the module was unloaded: wrote to a block of 16 bytes freed during the module's unload (taken during the module's load), 0 bytes into it, during the module's unload ($sample+0x"
says="still init-dll: crashed: wrote before the start of a block of 4096 bytes taken during InitDLL, 8 bytes before it, during InitDLL ($sample+0x" \
  check_fault overwrites_header_after_no_memory init-dll "InitDLL #0 no-memory
InitDLL #0" &
at="the unload after step " says="still unload: crashed while the module was unloaded: " \
  check_fault crashes_at_unload_after_pass unload "InitDLL #0
CallChannel #0 new-frame" &
wait
# A change of the host state, found by a process of many runs at a run's end and named at its
# step by a process of its own.
says="FAIL leaves-host-state at step 3 of seed 1: the x87 control word went from" \
  check_fault rounds_upward_after_pass leaves-host-state "InitDLL #0
CallChannel #0 new-frame" &
says="FAIL leaves-host-state at step 3 of seed 1: the calling thread's priority went from" \
  check_fault lowers_priority_in_pass leaves-host-state "InitDLL #0
CallChannel #0 new-frame" &
wait

# The rate is the search's: a crash in the first run is searched in one process of one run, as
# long as a run that holds takes; pinning its step and shrinking it, a process each (about a
# second under Wine), are told apart on the shrunk line.
seconds_of() { sed -n "s/^$1.* in \([0-9.]*\) s, .*/\1/p" <<<"$2" | head -1; }
held=$(fuzz "$samples/correct/$sample" --seed 1 --runs 1)
found=$(fuzz "$samples/crashes_after_disconnect/$sample" --seed 1 --runs 1 --save-replay \
  "$work/rate.replay")
held_search=$(seconds_of "fuzz: " "$held")
search=$(seconds_of "fuzz: " "$found")
shrinking=$(sed -n 's/^shrunk to .* trials, \([0-9.]*\) s, still .*/\1/p' <<<"$found")
[ -n "$held_search" ] && [ -n "$search" ] && [ -n "$shrinking" ] &&
  awk -v h="$held_search" -v s="$search" -v x="$shrinking" 'BEGIN { exit !(s <= 2 * h + 0.5 && s < x) }' ||
  fail "the rate counts more than the search (a held run's search $held_search s): $found"
echo "rate: a held run searched in $held_search s, the failing one in $search s, then $shrinking s shrinking"

# A sequence reaches its run's process whole, however long: runs and a replay file of 1000 steps.
output=$(fuzz "$module" --seed 1 --runs 2 --steps 1000)
grep -q "^fuzz: 2 runs, 2000 steps in .*; every run held$" <<<"$output" ||
  fail "1000-step runs did not hold: $(echo "$output" | tail -3)"
{ printf 'channel-host fuzz replay 1\nseed 1\nstencil-buffer yes\nrule crash\nInitDLL #0\n'
  for i in $(seq 999); do echo "CallChannel #0 new-frame"; done; } >"$work/long.replay"
output=$(fuzz "$module" --replay "$work/long.replay")
grep -q ": 1000 steps held" <<<"$output" && grep -q "^status 0$" <<<"$output" ||
  fail "a 1000-step replay file: $output"

# Runs share a process: a fault that needs the runs before it there is told as such, and its
# replay holds in a process of its own.
replay=$work/process_state.replay
output=$(fuzz "$samples/counts_instances_of_process/$sample" --seed 1 --runs 40 --jobs 1 \
  --save-replay "$replay")
grep -q "^FAIL many-frames at step " <<<"$output" &&
  grep -q "^only after [0-9]* earlier runs in the same process: in a process of its own this sequence holds" <<<"$output" &&
  grep -q "^status 1$" <<<"$output" ||
  fail "the fault of the process's state was not told as such: $output"
output=$(fuzz "$samples/counts_instances_of_process/$sample" --replay "$replay")
grep -q "steps held (the file's rule: many-frames)$" <<<"$output" ||
  fail "the process state sample's replay: $output"

# A damaged replay file gets one line and status 2, through the DLL's host too: numbers past 32
# bits are refused, not wrapped, and the file's text is shown escaped.
header='channel-host fuzz replay 1\nseed 3\nstencil-buffer yes\nrule crash\n'
check_refused() {
  local file=$work/refused-$BASHPID.replay output
  printf "$1" >"$file"
  output=$(fuzz "$samples/correct/$sample" --replay "$file")
  [ "$(echo "$output" | wc -l)" = 2 ] && grep -q "^status 2$" <<<"$output" &&
    grep -qF -- "$2" <<<"$output" || fail "replay file $1: $output"
}
check_refused "${header}InitDLL #0\nCallChannel #9 new-frame\n" "line 6: instance #9 is not 0 to 3"
check_refused "${header}InitDLL #4294967296\n" "line 5: instance #4294967296 is not 0 to 3"
check_refused "${header}ConnectChild #0 slot 7 null\n" \
  "line 5: the module's channel has no child slot 7: it declares only slot 0"
check_refused "${header}LoadChannel #0 truncated 4294967296\n" \
  "line 5: truncated 4294967296 is not 0 to 65535"
check_refused 'channel-host fuzz replay 1\nseed 4294967296\n' "line 2: seed 4294967296 is not 0 to"
check_refused "${header}CallChannel #0 new-frame\033[2J\n" \
  'not a host operation: "CallChannel #0 new-frame\x1b[2J"'
# The replay file fuzz names itself is made new: a link or a file under its name stays as it is.
new=$work/new-replay
rm -rf "$new" && mkdir -p "$new" && echo "someone's" >"$new/target" &&
  ln -s "$new/target" "$new/fuzz-2.replay" && echo "another's" >"$new/fuzz-2-2.replay"
output=$(cd "$new" && fuzz "$samples/assignment_rebuilds_in_place/$sample" --seed 2 --runs 1)
# Told by its full path, in the folder fuzz was started in.
grep -qxF "replay file: $(windows_path "$new/fuzz-2-3.replay")" <<<"$output" &&
  [ "$(cat "$new/target")" = "someone's" ] && [ "$(cat "$new/fuzz-2-2.replay")" = "another's" ] &&
  grep -v '^#' "$new/fuzz-2-3.replay" 2>/dev/null | tail -1 | grep -q "^Assign #0 from #0$" ||
  fail "the default replay file was not made new: $output"
output=$(fuzz "$module" --seed 4294967296 --runs 1)
grep -q 'not "4294967296"' <<<"$output" && grep -q "^status 2$" <<<"$output" ||
  fail "--seed 4294967296 was not refused: $output"

# Without an X display no run gets a device: that is channel-host's failure, told with the remedy
# and status 2, never a rule the module broke, and no replay file is written.
source "$(dirname "$0")/wine-paths.sh"
WINEPREFIX=$(realpath -m "$prefix") wine_dll_path "$(realpath -m "$install")"
no_display=$work/no-display
rm -rf "$no_display" && mkdir -p "$no_display"
output=$(cd "$no_display" && { env -u DISPLAY WINEPREFIX="$(realpath -m "$prefix")" WINEDEBUG=-all \
  WINEPATH="$WINEPATH" timeout 120 wine "$install/channel-host.exe" fuzz "$module" --seed 1 \
  --runs 5 2>&1; echo "status $?"; } | tr -d '\r')
grep -q "^status 2$" <<<"$output" && ! grep -q "^FAIL" <<<"$output" &&
  grep -q "^channel-host: .*not of the module.*needs a device, .*give one in DISPLAY" <<<"$output" &&
  [ -z "$(ls "$no_display")" ] || fail "without a display: $output"
if ls "$work"/*.failed >/dev/null 2>&1; then
  cat "$work"/*.failed >&2
  exit 1
fi
