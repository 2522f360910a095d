// Where a value goes among a module's settings: a block of several bytes takes it whole, in one
// step; a wide setting (host/wide_setting.h: one-byte blocks tagged with a prefix and the byte's
// index) or any run of one-byte settings takes its bytes, a step each, in the order they lie in
// memory (the compiler may compare neighbouring one-byte settings as one wider value).
#pragma once

#include <stdint.h>

#include "channel-host/fuzz/fuzz_random.h"
#include "channel-host/fuzz/fuzz_steps.h"

// The most steps one value takes: a byte each of an 8-byte value.
inline constexpr int MaxValueSteps = 8;

// How many one-byte settings from `first` on hold the bytes of one wide setting, in order: 1
// for one that begins none.
int WideWidth(const FuzzModuleFacts& facts, int first);

// A setting of `size` bytes (more than one) set in `step` to the `width` bytes (1 to 8) of
// `value`: zero-extended, or cut, to the block (4 bytes where it is larger, repeated over it),
// or now and then, for a value narrower than that, repeated as it is.
void SetBlockFromValue(FuzzRandom& random, uint64_t value, int width, unsigned long size,
                       FuzzStep& step);

// The setting steps (their instance 0) that give settings the `width` bytes (1 to 8) of
// `value`: in a wide setting of that width or a block of that size three times in four where
// there is one, else in any block or run of one-byte settings. How many, in `steps` (room for
// MaxValueSteps); 0 when no setting takes it.
int StepsForValue(FuzzRandom& random, const FuzzModuleFacts& facts, uint64_t value, int width,
                  FuzzStep* steps);
