// The host's value channel: one number, read by its parent each evaluation.
#pragma once

#include "guid.h"
#include "ozm_channel.h"

inline constexpr GUID ValueTypeGuid = {
    0xBE69CCC4, 0xCFC1, 0x4362, {0xAC, 0x81, 0x76, 0x7D, 0x19, 0x9B, 0xBF, 0xC3}};

class Value : public Ozm_Channel {
 public:
  virtual float GetValue() = 0;
};
