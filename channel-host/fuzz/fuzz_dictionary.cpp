// The dictionary of candidate setting values: each value kept once, found by a hash of its bytes.
#include "channel-host/fuzz/fuzz_dictionary.h"

#include <string.h>

unsigned FuzzDictionary::SlotOf(const unsigned char* bytes, unsigned size) const {
  unsigned hash = 2166136261u ^ size;  // FNV-1a
  for (unsigned i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  for (unsigned slot = hash & (SlotCount - 1);; slot = (slot + 1) & (SlotCount - 1)) {
    if (!slots[slot]) return slot;
    const DictionaryEntry& entry = entries[slots[slot] - 1];
    if (entry.size == size && !memcmp(entry.bytes, bytes, size)) return slot;
  }
}

bool FuzzDictionary::Holds(const unsigned char* bytes, unsigned size) const {
  return size && size <= MaxDictionaryEntrySize && slots[SlotOf(bytes, size)] != 0;
}

bool FuzzDictionary::Add(const unsigned char* bytes, unsigned size) {
  if (!size || size > MaxDictionaryEntrySize) return size == 0;
  const unsigned slot = SlotOf(bytes, size);
  if (slots[slot]) return true;
  if (count == MaxDictionaryEntries) return false;
  DictionaryEntry& entry = entries[count];
  entry.size = static_cast<unsigned char>(size);
  memcpy(entry.bytes, bytes, size);
  slots[slot] = static_cast<short>(++count);
  if (size == 1) oneByte[byteCount++] = bytes[0];
  if (size >= 2 && size <= MaxWideEntrySize) wide[wideCount++] = static_cast<short>(count - 1);
  return true;
}
