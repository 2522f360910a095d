// A ClearScreen channel as the host sees it: the table of virtual operations every channel has,
// and ClearScreen's own accessors of its three flags at entries 21 to 26.
#pragma once

#include "channel-host/harness/channel_rules/raw_channel.h"

enum ClearFlag { ColorFlag = 0, DepthFlag = 1, StencilFlag = 2 };

class ClearScreenChannel : public RawChannel {
 public:
  explicit ClearScreenChannel(Ozm_Channel* channel) : RawChannel(channel) {}

  // Each flag's setter, then its getter: colour, then depth, then stencil.
  void SetFlag(ClearFlag flag, bool on) { SetSetting(21 + 2 * flag, on); }
  bool GetFlag(ClearFlag flag) { return GetSetting(21 + 2 * flag); }
};
