// The calls a pass must not make, seen for the life of a watch: writes and reads of any stream,
// file or handle, file opens, sleeps, waits on locks, events or other threads, and thread
// starts, made by the thread that watches. Natively every such call it makes through the C
// library, which channel-host takes the place of; on Windows its calls through the module's own
// imports of kernel32's and the C runtimes' functions, patched at the first watch for good.
#pragma once

#include "veltrane/module_file/module_loader.h"

class RealTimeWatch {
 public:
  explicit RealTimeWatch(const ChannelModule& module);
  ~RealTimeWatch();
  RealTimeWatch(const RealTimeWatch&) = delete;
  RealTimeWatch& operator=(const RealTimeWatch&) = delete;

  // The name of the first such function called while watching, or null.
  const char* FirstCall() const;
};
