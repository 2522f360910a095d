// The distinct names a module file gives, each held once however often the file repeats it: an
// open-addressing table of pointers into the file's bytes, for the readers of module files.
#pragma once

#include <stddef.h>

// A name and the library it is bound to (null when it is bound to none).
struct BoundName {
  const char* library;
  const char* name;
};

class NameSet {
 public:
  NameSet() = default;
  ~NameSet();
  NameSet(const NameSet&) = delete;
  NameSet& operator=(const NameSet&) = delete;

  // Adds the name unless it is there already (library names compare without case, as Windows
  // finds libraries); false when there is no memory for it.
  bool Add(const char* library, const char* name);
  bool Contains(const char* library, const char* name) const;

  int Count() const { return count; }
  // In the order they were first added.
  const BoundName& At(int index) const { return names[index]; }

 private:
  long Slot(const char* library, const char* name) const;
  bool Grow();

  BoundName* names = nullptr;  // in order, `count` of `capacity`
  int count = 0;
  int capacity = 0;
  int* slots = nullptr;  // indices into `names` plus one, 0 for an empty slot
  long slotCount = 0;    // a power of two, at least twice `capacity`
};
