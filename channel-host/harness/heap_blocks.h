// The blocks a watched heap has given and not yet taken back, by address, with their sizes, so
// that what an instance keeps and how large it is can be told. Fixed room: the watch itself must
// not allocate. Callers serialise access.
#pragma once

#include <stddef.h>

class HeapBlocks {
 public:
  void Clear() {
    count = 0;
    overflowed = false;
  }
  void Add(const void* address, size_t size) {
    if (!address) return;
    if (count == Capacity) {
      overflowed = true;
      return;
    }
    addresses[count] = address;
    sizes[count++] = size;
  }
  // Blocks given before the watch began are not known, and stay so.
  void Remove(const void* address) {
    for (int i = count - 1; i >= 0; --i) {
      if (addresses[i] != address) continue;
      addresses[i] = addresses[--count];
      sizes[i] = sizes[count];
      return;
    }
  }
  // The size of a block given while watching and not taken back, or 0.
  size_t SizeOf(const void* address) const {
    for (int i = 0; i < count; ++i) {
      if (addresses[i] == address) return sizes[i];
    }
    return 0;
  }
  int Count() const { return count; }
  // More blocks were given than there is room to follow: Count() says too little.
  bool Overflowed() const { return overflowed; }

 private:
  static const int Capacity = 4096;
  const void* addresses[Capacity];
  size_t sizes[Capacity];
  int count = 0;
  bool overflowed = false;
};
