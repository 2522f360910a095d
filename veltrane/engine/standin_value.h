// The host's Value channel: holds one number that host programs set.
#pragma once

#include "host/export.h"
#include "host/value_channel.h"

class VELTRANE_API StandInValue : public Value {
 public:
  explicit StandInValue(double value = 0.0);
  double GetValue() override;
  void SetValue(double newValue) { value = newValue; }

 private:
  double value;
};
