// The distinct names a module file gives, each held once, for the readers of module files.
#include "channel-host/harness/module_file/name_set.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameLibrary(const char* a, const char* b) {
  if (!a || !b) return a == b;
  while (*a && Lower(*a) == Lower(*b)) ++a, ++b;
  return Lower(*a) == Lower(*b);
}

// FNV-1a over the library's name without case, then the name.
uint32_t HashOf(const char* library, const char* name) {
  uint32_t hash = 2166136261u;
  for (const char* c = library; c && *c; ++c)
    hash = (hash ^ static_cast<unsigned char>(Lower(*c))) * 16777619u;
  hash = (hash ^ 0xffu) * 16777619u;
  for (const char* c = name; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
  return hash;
}

}  // namespace

NameSet::~NameSet() {
  free(names);
  free(slots);
}

long NameSet::Slot(const char* library, const char* name) const {
  for (long slot = static_cast<long>(HashOf(library, name) & (slotCount - 1));;
       slot = (slot + 1) & (slotCount - 1)) {
    const int entry = slots[slot];
    if (entry == 0) return slot;
    const BoundName& held = names[entry - 1];
    if (strcmp(held.name, name) == 0 && SameLibrary(held.library, library)) return slot;
  }
}

bool NameSet::Grow() {
  const int grownCapacity = capacity ? capacity * 2 : 64;
  BoundName* grownNames = static_cast<BoundName*>(realloc(names, sizeof *names * grownCapacity));
  if (!grownNames) return false;
  names = grownNames;
  const long grownSlotCount = 4L * grownCapacity;
  int* grownSlots = static_cast<int*>(calloc(static_cast<size_t>(grownSlotCount), sizeof *slots));
  if (!grownSlots) return false;
  capacity = grownCapacity;
  free(slots);
  slots = grownSlots;
  slotCount = grownSlotCount;
  for (int i = 0; i < count; ++i) slots[Slot(names[i].library, names[i].name)] = i + 1;
  return true;
}

bool NameSet::Add(const char* library, const char* name) {
  if (count > 0 && slots[Slot(library, name)] != 0) return true;
  if (count == capacity && !Grow()) return false;
  slots[Slot(library, name)] = count + 1;
  names[count++] = {library, name};
  return true;
}

bool NameSet::Contains(const char* library, const char* name) const {
  return count > 0 && slots[Slot(library, name)] != 0;
}
