// Candidate values for a module's settings: byte strings taken from the module's own code (the
// immediates its compare instructions test against, its constant strings and tags) and from a
// dictionary file in the format other fuzzing engines read, drawn by the generator part of the
// time in place of random bytes.
#pragma once

#include <stddef.h>

inline constexpr unsigned MaxDictionaryEntrySize = 64;
inline constexpr int MaxDictionaryEntries = 4096;
inline constexpr unsigned MaxWideEntrySize = 8;

struct DictionaryEntry {
  unsigned char size;
  unsigned char bytes[MaxDictionaryEntrySize];
};

// Each value once; the one-byte values also in a list of their own, which a one-byte setting
// draws from, and the values of 2 to MaxWideEntrySize bytes in another, which a wider setting
// (a block of several bytes, or a wide setting's run of one-byte blocks) draws from. The entries
// past MaxDictionaryEntries are dropped: a module's code would give them only from noise. Empty
// when zeroed: in static storage, or value-initialized.
class FuzzDictionary {
 public:
  // False when the entry is new but there is no room left for it; an empty one is ignored.
  bool Add(const unsigned char* bytes, unsigned size);
  bool Holds(const unsigned char* bytes, unsigned size) const;
  int Count() const { return count; }
  const DictionaryEntry& Entry(int index) const { return entries[index]; }
  int ByteCount() const { return byteCount; }
  unsigned char Byte(int index) const { return oneByte[index]; }
  int WideCount() const { return wideCount; }
  const DictionaryEntry& Wide(int index) const { return entries[wide[index]]; }

 private:
  static constexpr unsigned SlotCount = 2 * MaxDictionaryEntries;  // a power of two
  unsigned SlotOf(const unsigned char* bytes, unsigned size) const;
  int count;
  DictionaryEntry entries[MaxDictionaryEntries];
  short slots[SlotCount];  // index + 1 of the entry there, 0: empty
  int byteCount;
  unsigned char oneByte[256];
  int wideCount;
  short wide[MaxDictionaryEntries];  // indexes into `entries`
};

// Adds the entries of a dictionary file in the AFL/libFuzzer format: a line each, `"value"` or
// `name="value"` (`name@level=` too), with `\\`, `\"` and `\xNN` escapes, blank lines and `#`
// comments between. False, with the file and the line and what is wrong there in `error`.
bool ReadDictionaryFile(const char* path, FuzzDictionary& dictionary, char* error,
                        size_t errorSize);

// Adds the compare immediates of the module's x86 code and the constant strings and tags of its
// data, read from the module file (PE or ELF). False, with why, when the file cannot be read or
// is neither.
bool TakeModuleConstants(const char* path, FuzzDictionary& dictionary, char* error,
                         size_t errorSize);
