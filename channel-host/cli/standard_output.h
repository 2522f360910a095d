// Standard output carries the report: a write to it that failed is said once, at the end, and
// fails the run, whatever the report said.
#pragma once

// Natively a standard stream that is closed is held open on the null device, so that no pipe or
// file channel-host opens takes its number; a closed standard output is remembered as a failure.
void HoldStandardStreams();

// Flushes standard output, keeping the reason of the first write that failed.
void FlushStandardOutput();

// `status`, or, when any of the report was lost, at least ExitWrongUse after one line on standard
// error: "channel-host: cannot write the report to standard output: No space left on device".
int CheckStandardOutput(int status);
