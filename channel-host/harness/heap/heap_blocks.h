// Every block a watched heap has given and not yet taken back (and those it holds freed for a
// while), by address, exactly: no limit but the memory the process may take, which the table's
// pages come from, never the heap it watches. Callers serialise access.
#pragma once

#include <stddef.h>

#include "channel-host/harness/channel_rules/host_call.h"

// The allocator a block was taken by: the malloc family (and the system's heaps), or the
// language's new or new[]; only its own free, delete or delete[] may give the block back. Any:
// a block the host took for an instance of the module's (a copy), given back by whatever the
// module's delete ends in.
enum class Allocator : unsigned char { Malloc, New, NewArray, Any };

struct HeapBlock {
  const void* address = nullptr;
  size_t size = 0;           // as the module asked for it
  unsigned long serial = 0;  // the how-manieth allocation it was
  HostCall taken;            // the call it was taken during
  HostCall freed;            // once freed: the call it was freed during
  bool isFreed = false;      // freed, held back for a while before it is given back
  bool pooled = false;       // in the guarded pool, against an inaccessible page
  bool walked = false;       // not pooled, and in the heap that HeapInUse walks
  Allocator allocator = Allocator::Malloc;
  // How a block the runtime gave goes back to it, once its time held back is over; null for a
  // pooled block, and for one the runtime frees itself (under a sanitizer).
  void (*release)(void* address, void* context) = nullptr;
  void* context = nullptr;
};

class HeapBlocks {
 public:
  // False when there is no more memory to follow another block: then Lost() says so.
  bool Add(const HeapBlock& block);
  HeapBlock* Find(const void* address);
  void Remove(const void* address);
  size_t Count() const { return count; }
  // A block could not be followed for want of memory: counts since say too little.
  bool Lost() const { return lost; }

  // Calls `visit` on every block, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (size_t i = 0; i < capacity; ++i) {
      if (slots[i].address) visit(slots[i]);
    }
  }

 private:
  bool Grow();
  size_t Home(const void* address) const;

  HeapBlock* slots = nullptr;
  size_t capacity = 0;  // a power of two, or 0
  size_t count = 0;
  bool lost = false;
};
