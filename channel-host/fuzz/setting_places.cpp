// The settings a value is placed in, whole in a block or a byte a step in a run of one-byte ones.
#include "channel-host/fuzz/setting_places.h"

#include <string.h>

#include "channel-host/fuzz/setting_value.h"

namespace {

// A setting's tag as wide_setting.h writes a wide one's bytes: three characters and the byte's
// index, '0' to '9' then 'A' to 'Z'; -1 for any other tag.
int ByteIndex(const FuzzSetting& setting) {
  const char last = setting.tag[3];
  if (last >= '0' && last <= '9') return last - '0';
  if (last >= 'A' && last <= 'Z') return 10 + last - 'A';
  return -1;
}

// Where a value of `width` bytes goes: a block, or the first of a run of one-byte settings.
int PlaceFor(FuzzRandom& random, const FuzzModuleFacts& facts, int width) {
  int fits[MaxFuzzSettings];
  int fitCount = 0;
  int matching[MaxFuzzSettings];
  int matchingCount = 0;
  for (int first = 0; first < facts.settingCount; ++first) {
    const unsigned long size = facts.settings[first].size;
    bool run = size == 1 && first + width <= facts.settingCount;
    for (int b = 1; b < width && run; ++b) run = facts.settings[first + b].size == 1;
    if (size == 1 && !run) continue;
    fits[fitCount++] = first;
    const bool matches =
        size == 1 ? WideWidth(facts, first) == width : size == static_cast<unsigned long>(width);
    if (matches) matching[matchingCount++] = first;
  }
  if (matchingCount && !random.OneIn(4)) {
    return matching[random.Below(static_cast<unsigned>(matchingCount))];
  }
  return fitCount ? fits[random.Below(static_cast<unsigned>(fitCount))] : -1;
}

}  // namespace

int WideWidth(const FuzzModuleFacts& facts, int first) {
  if (ByteIndex(facts.settings[first]) != 0) return 1;
  int width = 1;
  while (first + width < facts.settingCount) {
    const FuzzSetting& next = facts.settings[first + width];
    if (next.size != 1 || ByteIndex(next) != width ||
        memcmp(next.tag, facts.settings[first].tag, 3) != 0) {
      break;
    }
    ++width;
  }
  return width;
}

void SetBlockFromValue(FuzzRandom& random, uint64_t value, int width, unsigned long size,
                       FuzzStep& step) {
  const int whole = size >= MaxSettingValueBytes ? MaxSettingValueBytes : static_cast<int>(size);
  if (width > whole) width = whole;
  const uint32_t low = static_cast<uint32_t>(value & ((1ull << (8 * width)) - 1));
  SetSettingValue(step, low, width < whole && random.OneIn(3) ? width : whole, size);
}

int StepsForValue(FuzzRandom& random, const FuzzModuleFacts& facts, uint64_t value, int width,
                  FuzzStep* steps) {
  const int first = PlaceFor(random, facts, width);
  if (first < 0) return 0;
  const unsigned long size = facts.settings[first].size;
  const int count = size > 1 ? 1 : width;
  for (int b = 0; b < count; ++b) {
    FuzzStep& step = steps[b];
    step = FuzzStep();
    step.operation = OpSetting;
    step.slot = static_cast<uint8_t>(first + b);
    if (size > 1) {
      SetBlockFromValue(random, value, width, size, step);
    } else {
      step.at = static_cast<uint16_t>((value >> (8 * b)) & 0xFF);
    }
  }
  return count;
}
