// The host's value channel: one number, read by its parent each evaluation.
#pragma once

#include "host/guid.h"
#include "host/ozm_channel.h"

inline constexpr GUID ValueTypeGuid = {
    0xBE69CCC4, 0xCFC1, 0x4362, {0xAC, 0x81, 0x76, 0x7D, 0x19, 0x9B, 0xBF, 0xC3}};

class Value : public Ozm_Channel {
 public:
  // The host's Value channels give single or double precision. In the 32-bit Windows ABI both
  // come back in the x87 register ST0, so reading the result as double gives the exact value
  // from either; read as float, a double value would be rounded first.
  virtual double GetValue() = 0;
};
