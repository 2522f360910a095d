// ModuleSymbols over a PE image: its export directory, and its import descriptors by name.
// Plain byte reading, built on every platform so that it can be fuzzed natively.
#include <stdint.h>
#include <stdlib.h>

#include "channel-host/harness/module_file/module_symbols.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

// Little-endian numbers at offsets of the file, which the caller has checked.
uint32_t Read32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}
uint16_t Read16(const unsigned char* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

const unsigned long SectionHeaderSize = 40;
const unsigned long ImportDescriptorSize = 20;

// Where a section of the loaded image lies and what the file holds of it.
struct SectionSpan {
  uint32_t start;
  uint32_t length;
  uint32_t fileOffset;
};

int ByStart(const void* a, const void* b) {
  const uint32_t left = static_cast<const SectionSpan*>(a)->start;
  const uint32_t right = static_cast<const SectionSpan*>(b)->start;
  return left < right ? -1 : left > right;
}

// The section table sorted by address, each span cut where the next section starts (the loader
// maps that one over it), so that an address is found by a binary search.
class SectionMap {
 public:
  ~SectionMap() { free(spans); }
  bool Build(const unsigned char* table, unsigned sectionCount) {
    spans = static_cast<SectionSpan*>(malloc(sizeof *spans * (sectionCount ? sectionCount : 1)));
    if (!spans) return false;
    for (unsigned i = 0; i < sectionCount; ++i) {
      const unsigned char* header = table + i * SectionHeaderSize;
      spans[i] = {Read32(header + 12), Read32(header + 16), Read32(header + 20)};
    }
    qsort(spans, sectionCount, sizeof *spans, ByStart);
    for (unsigned i = 0; i + 1 < sectionCount; ++i) {
      const uint32_t room = spans[i + 1].start - spans[i].start;
      if (spans[i].length > room) spans[i].length = room;
    }
    count = sectionCount;
    return true;
  }
  // The file offset of an address of the loaded image, or 0 when no section holds it; `end`, when
  // given, is where the file's bytes of that section end.
  unsigned long long OffsetOf(unsigned long long address, unsigned long long* end = nullptr) const {
    unsigned low = 0, high = count;  // the first span starting after `address` is in [low, high]
    while (low < high) {
      const unsigned middle = low + (high - low) / 2;
      if (spans[middle].start <= address) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == 0) return 0;
    const SectionSpan& span = spans[low - 1];
    if (address - span.start >= span.length) return 0;
    if (end) *end = static_cast<unsigned long long>(span.fileOffset) + span.length;
    return span.fileOffset + (address - span.start);
  }

 private:
  SectionSpan* spans = nullptr;
  unsigned count = 0;
};

}  // namespace

bool ModuleSymbols::ParsePe(char* error, size_t errorSize) {
  auto fits = [this](unsigned long long offset, unsigned long long count) {
    return offset <= size && count <= size - offset;
  };
  if (!fits(0, 0x40) || bytes[0] != 'M' || bytes[1] != 'Z') {
    FormatText(error, errorSize, "not a Windows module (no MZ header)");
    return false;
  }
  const unsigned long pe = Read32(bytes + 0x3c);
  if (!fits(pe, 24) || Read32(bytes + pe) != 0x00004550) {
    FormatText(error, errorSize, "not a Windows module (no PE header)");
    return false;
  }
  const unsigned sectionCount = Read16(bytes + pe + 6);
  const unsigned long optional = pe + 24;
  const unsigned long optionalSize = Read16(bytes + pe + 20);
  if (!fits(optional, optionalSize) || optionalSize < 2) {
    FormatText(error, errorSize, "its optional header does not fit in the file");
    return false;
  }
  const bool wide = Read16(bytes + optional) == 0x20b;  // PE32+
  const unsigned long directories = optional + (wide ? 112 : 96);
  const unsigned long directoryCount =
      fits(optional + (wide ? 108 : 92), 4) ? Read32(bytes + optional + (wide ? 108 : 92)) : 0;
  const unsigned long sectionTable = optional + optionalSize;
  if (!fits(sectionTable, static_cast<unsigned long long>(sectionCount) * SectionHeaderSize)) {
    FormatText(error, errorSize, "its section table does not fit in the file");
    return false;
  }
  SectionMap sections;
  if (!sections.Build(bytes + sectionTable, sectionCount)) {
    FormatText(error, errorSize, "no memory for its %u sections", sectionCount);
    return false;
  }
  // A name ends within its section.
  auto textAt = [&](unsigned long long address) -> const char* {
    unsigned long long end = 0;
    const unsigned long long offset = sections.OffsetOf(address, &end);
    return offset ? TextAt(offset, end) : nullptr;
  };
  // The file offset of data directory `index` in `offset`, 0 when the module has none; false when
  // it points outside what the file holds.
  auto directory = [&](unsigned index, unsigned long long* offset) {
    *offset = 0;
    if (index >= directoryCount || !fits(directories + 8 * index, 8)) return true;
    const uint32_t address = Read32(bytes + directories + 8 * index);
    if (address) *offset = sections.OffsetOf(address);
    return address == 0 || *offset != 0;
  };
  unsigned long long exportDirectory = 0, importDirectory = 0;
  const bool exportsFound = directory(0, &exportDirectory);
  if (!exportsFound || !directory(1, &importDirectory)) {
    FormatText(error, errorSize, "its %s directory points outside the file",
               exportsFound ? "import" : "export");
    return false;
  }

  if (exportDirectory) {
    if (!fits(exportDirectory, 40)) {
      FormatText(error, errorSize, "its export directory does not fit in the file");
      return false;
    }
    const uint32_t names = Read32(bytes + exportDirectory + 24);
    const unsigned long long nameTable = sections.OffsetOf(Read32(bytes + exportDirectory + 32));
    if (names > MaxModuleNames) {
      FormatText(error, errorSize, "more than %d exported names: not a real module",
                 MaxModuleNames);
      return false;
    }
    if (names != 0 && nameTable == 0) {
      FormatText(error, errorSize, "its export name table points outside the file");
      return false;
    }
    for (uint32_t i = 0; i < names; ++i) {
      const char* name =
          fits(nameTable + 4ull * i, 4) ? textAt(Read32(bytes + nameTable + 4ull * i)) : nullptr;
      if (!name) {
        FormatText(error, errorSize,
                   "export name %u does not end in its section (within %lu bytes)", i,
                   MaxModuleNameLength);
        return false;
      }
      if (!exports.Add(nullptr, name)) {
        FormatText(error, errorSize, "no memory for its exported names");
        return false;
      }
    }
  }

  // Import entries are counted over every descriptor: a damaged file may point many at one
  // long table.
  long entriesRead = 0;
  for (unsigned long long descriptor = importDirectory;
       importDirectory && fits(descriptor, ImportDescriptorSize) &&
       Read32(bytes + descriptor + 12) != 0;
       descriptor += ImportDescriptorSize) {
    const char* library = textAt(Read32(bytes + descriptor + 12));
    const uint32_t nameThunks =
        Read32(bytes + descriptor) ? Read32(bytes + descriptor) : Read32(bytes + descriptor + 16);
    const unsigned long long thunks = sections.OffsetOf(nameThunks);
    const unsigned thunkSize = wide ? 8 : 4;
    if (!library) {
      FormatText(error, errorSize,
                 "the library name of an import descriptor does not end in its "
                 "section (within %lu bytes)",
                 MaxModuleNameLength);
      return false;
    }
    if (!library[0]) {
      FormatText(error, errorSize, "an import descriptor gives an empty library name");
      return false;
    }
    if (!thunks) {
      FormatText(error, errorSize, "the names imported from %s point outside the file",
                 ShownText(library).text);
      return false;
    }
    for (long i = 0;; ++i) {
      if (!fits(thunks + thunkSize * i, thunkSize)) {
        FormatText(error, errorSize, "the names imported from %s have no end in the file",
                   ShownText(library).text);
        return false;
      }
      const unsigned char* thunk = bytes + thunks + thunkSize * i;
      const uint32_t low = Read32(thunk);
      const uint32_t high = wide ? Read32(thunk + 4) : 0;
      if (low == 0 && high == 0) break;
      if (++entriesRead > MaxModuleNames) {
        FormatText(error, errorSize, "more than %d imported names: not a real module",
                   MaxModuleNames);
        return false;
      }
      if (wide ? (high & 0x80000000u) : (low & 0x80000000u)) continue;  // by ordinal
      const char* name = textAt(low + 2ull);                            // after its hint
      if (!name) {
        FormatText(error, errorSize,
                   "a name imported from %s does not end in its section (within %lu bytes)",
                   ShownText(library).text, MaxModuleNameLength);
        return false;
      }
      if (!imports.Add(library, name)) {
        FormatText(error, errorSize, "no memory for its imported names");
        return false;
      }
    }
  }
  return true;
}
