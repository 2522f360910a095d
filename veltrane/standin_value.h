// The host's Value channel: holds one number that host programs set.
#pragma once

#include "../host/export.h"
#include "../host/value_channel.h"

class VELTRANE_API StandInValue : public Value {
 public:
  explicit StandInValue(float value = 0.0f);
  float GetValue() override;
  void SetValue(float newValue) { value = newValue; }

 private:
  float value;
};
