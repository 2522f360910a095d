// The calls a pass must not make, seen for the life of a watch: writes and reads of any stream,
// file or handle, file opens, sleeps, waits on locks, events or other threads, and thread
// starts, made by the thread that watches. Natively every such call it makes through the C
// library, which channel-host takes the place of; on Windows its calls through the module's own
// imports of kernel32's and the C runtimes' functions, patched for good by Prepare (or at the
// first watch), in memory of its own outside the heap.
#pragma once

#include "veltrane/module_file/module_loader.h"

class RealTimeWatch {
 public:
  // Once the module has loaded, before any count of its heap: what the watch sets up is then in
  // place before a check or a run begins.
  static void Prepare(const ChannelModule& module);

  explicit RealTimeWatch(const ChannelModule& module);
  ~RealTimeWatch();
  RealTimeWatch(const RealTimeWatch&) = delete;
  RealTimeWatch& operator=(const RealTimeWatch&) = delete;

  // The name of the first such function called while watching, or null.
  const char* FirstCall() const;
};
