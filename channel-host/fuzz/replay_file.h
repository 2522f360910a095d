// The replay file: a failing sequence as text, which `fuzz --replay` runs exactly.
//
//   channel-host fuzz replay 1
//   seed 7
//   stencil-buffer yes
//   rule pass-allocates-nothing
//   InitDLL #0
//   ConnectChild #0 slot 1 Value nan
//   CallChannel #0 new-frame
//   # before shrinking, 87 steps:
//   # InitDLL #0
//   ...
//
// One host call a line, as a failure prints them; the rule is the one the sequence broke. A line
// that starts with '#' is read as nothing: the sequence before shrinking is kept so.
#pragma once

#include <stddef.h>

#include "channel-host/fuzz/fuzz_steps.h"

// Into the file the user named, replacing what is there; false with a one-line reason.
// `unshrunk`, when given and other than `sequence`, follows it in lines read as nothing.
bool WriteReplayFile(const char* path, const FuzzSequence& sequence, const FuzzSequence* unshrunk,
                     const char* rule, const FuzzModuleFacts& facts, char* error, size_t errorSize);

// Into a file made new in the current folder, fuzz-SEED.replay, or fuzz-SEED-2.replay and on
// when a name is taken (by a file, a link, anything): its name in `path`. False with a one-line
// reason.
bool WriteNewReplayFile(const FuzzSequence& sequence, const FuzzSequence* unshrunk,
                        const char* rule, const FuzzModuleFacts& facts, char* path, size_t pathSize,
                        char* error, size_t errorSize);

// False, with a one-line reason naming the file and the line, for anything but such a file.
bool ReadReplayFile(const char* path, const FuzzModuleFacts& facts, FuzzSequence& sequence,
                    char* rule, size_t ruleSize, char* error, size_t errorSize);
