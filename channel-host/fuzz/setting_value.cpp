// A setting step's value: repeated over its block, and read back from a block's payload.
#include "channel-host/fuzz/setting_value.h"

bool SetSettingPayload(FuzzStep& step, const unsigned char* payload, unsigned long size) {
  // Tries 1, 2, then 4 bytes, so the narrowest width wins: 34 12 34 12 fails at 1, repeats at 2
  // and gives at = 0x1234, flag = 2.
  for (unsigned long width = 1; width <= MaxSettingValueBytes; width *= 2) {
    bool repeats = true;
    for (unsigned long b = width; b < size && repeats; ++b)
      repeats = payload[b] == payload[b % width];
    if (!repeats) continue;
    uint32_t value = 0;
    // Stops at the block's end: the three bytes 01 02 03 are taken at width 4 as 0x00030201.
    for (unsigned long b = 0; b < width && b < size; ++b) {
      value |= static_cast<uint32_t>(payload[b]) << (8 * b);
    }
    step.at = static_cast<uint16_t>(value & 0xFFFF);
    step.source = static_cast<uint8_t>(value >> 16);
    step.value = static_cast<uint8_t>(value >> 24);
    step.flag = static_cast<uint8_t>(width == 1 ? 0 : width);
    return true;
  }
  return false;
}

void SetSettingValue(FuzzStep& step, uint32_t value, int width, unsigned long size) {
  if (width == 3) value &= 0xFFFFFFu;  // three bytes go as four, the fourth zero
  const unsigned long repeated =
      width >= 3 ? MaxSettingValueBytes : static_cast<unsigned long>(width);
  unsigned char payload[MaxFuzzSettingSize];
  if (size > MaxFuzzSettingSize) size = MaxFuzzSettingSize;
  for (unsigned long b = 0; b < size; ++b) {
    // Low byte first: 0x1234 at width 2 over 6 bytes gives 34 12 34 12 34 12.
    payload[b] = static_cast<unsigned char>(value >> (8 * (b % repeated)));
  }
  SetSettingPayload(step, payload, size);
}
