// A setting step's value made: a value of 1, 2 or 4 bytes, repeated over the setting's block as
// far as it goes, little-endian as the module reads it (SettingPayload, fuzz_steps.h). Repeated,
// not zero-extended: a one-byte value is then the byte in every byte, as setting steps always set
// it, and a value in a larger block lies in each of the block's fields of its width (each
// `unsigned` of an array). A value meant zero-extended is given at the wider width: 0x1234 for a
// 4-byte block is 0x00001234 of 4 bytes.
#pragma once

#include <stdint.h>

#include "channel-host/fuzz/fuzz_steps.h"

inline constexpr int MaxSettingValueBytes = 4;

// The step set to `payload`: the narrowest width that repeats it, so that a payload read back
// gives the step it was written from. False when it is no value of 1, 2 or 4 bytes repeated
// (a payload of at most 4 bytes always is).
bool SetSettingPayload(FuzzStep& step, const unsigned char* payload, unsigned long size);

// The step set to the low `width` bytes of `value` (1 to 4; 3 taken as 4, the fourth zero)
// repeated over a block of `size` bytes, at the narrowest width that gives the same payload.
void SetSettingValue(FuzzStep& step, uint32_t value, int width, unsigned long size);
