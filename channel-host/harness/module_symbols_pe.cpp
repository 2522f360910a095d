// ModuleSymbols over a PE image: its export directory, and its import descriptors by name.
#include <stdint.h>

#include "../../veltrane/format_text.h"
#include "module_symbols.h"

namespace {

// Little-endian numbers at offsets of the file, which the caller has checked.
uint32_t Read32(const unsigned char* at) {
  // Each byte is widened before its shift, as at[3] << 24 in a signed int would overflow from 0x80
  // up.
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}
uint16_t Read16(const unsigned char* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

const unsigned long SectionHeaderSize = 40;
const unsigned long ImportDescriptorSize = 20;
const int MaxNames = 1 << 16;  // far above any module's

}  // namespace

// Goes through the headers, the section table, the export names and then the imports. Names are
// added as they are met, so a false return can leave part of the lists filled.
bool ModuleSymbols::Parse(char* error, size_t errorSize) {
  auto fits = [this](unsigned long long offset, unsigned long long count) {
    // Subtracts instead of adding, so that huge values cannot wrap: with a size of 100, offset 90
    // and count 20 fail because 20 > 10.
    return offset <= size && count <= size - offset;
  };
  if (!fits(0, 0x40) || bytes[0] != 'M' || bytes[1] != 'Z') {
    FormatText(error, errorSize, "not a Windows module (no MZ header)");
    return false;
  }
  // The DOS header holds the PE header's offset at 0x3c, within the 0x40 bytes just checked. The
  // 24 bytes checked next are the 4 of the signature and the 20 of the COFF header.
  const unsigned long pe = Read32(bytes + 0x3c);
  if (!fits(pe, 24) || Read32(bytes + pe) != 0x00004550) {
    FormatText(error, errorSize, "not a Windows module (no PE header)");
    return false;
  }
  const unsigned sections = Read16(bytes + pe + 6);
  const unsigned long optional = pe + 24;
  const unsigned long optionalSize = Read16(bytes + pe + 20);
  if (!fits(optional, optionalSize) || optionalSize < 2) {
    FormatText(error, errorSize, "its optional header does not fit in the file");
    return false;
  }
  // The magic number decides the layout: PE32+ has wider fields, so its data directories start at
  // 112 instead of 96, and its import entries take 8 bytes instead of 4.
  const bool wide = Read16(bytes + optional) == 0x20b;  // PE32+
  const unsigned long directories = optional + (wide ? 112 : 96);
  // The count is the four bytes just before the directories; when they lie past the end of the
  // file, there are taken to be none.
  const unsigned long directoryCount =
      fits(optional + (wide ? 108 : 92), 4) ? Read32(bytes + optional + (wide ? 108 : 92)) : 0;
  const unsigned long sectionTable = optional + optionalSize;
  if (!fits(sectionTable, static_cast<unsigned long long>(sections) * SectionHeaderSize)) {
    FormatText(error, errorSize, "its section table does not fit in the file");
    return false;
  }
  // The file offset of an address of the loaded image, or 0 when no section holds it.
  auto offsetOf = [&](unsigned long long address) -> unsigned long long {
    // Bounded by what the file holds, because a section can be larger in memory, where the rest is
    // zero-filled. With start 0x1000, length 0x200 and file position 0x400, address 0x1010 gives
    // 0x410, while 0x1200 gives 0.
    for (unsigned i = 0; i < sections; ++i) {
      const unsigned char* section = bytes + sectionTable + i * SectionHeaderSize;
      const uint32_t start = Read32(section + 12);
      const uint32_t length = Read32(section + 16);  // what the file holds of it
      if (address >= start && address - start < length) {
        return Read32(section + 20) + (address - start);
      }
    }
    return 0;
  };
  auto textAt = [&](unsigned long long address) -> const char* {
    const unsigned long long offset = offsetOf(address);
    // Offset 0 can stand for "not found", since the file starts with its MZ header and no name
    // lies there.
    return offset ? TextAt(offset) : nullptr;
  };
  auto directory = [&](unsigned index) -> unsigned long long {
    // An entry is an address and a size of 4 bytes each, of which the address alone is used. An
    // absent or empty entry gives 0, so a module without exports or imports is no error.
    if (index >= directoryCount || !fits(directories + 8 * index, 8)) return 0;
    const uint32_t address = Read32(bytes + directories + 8 * index);
    return address ? offsetOf(address) : 0;
  };

  if (const unsigned long long exportDirectory = directory(0)) {
    if (!fits(exportDirectory, 40)) {
      FormatText(error, errorSize, "its export directory does not fit in the file");
      return false;
    }
    // At 24 is the number of names, at 32 the address of a table of their addresses. Functions
    // exported by ordinal alone are not in that table.
    const uint32_t names = Read32(bytes + exportDirectory + 24);
    const unsigned long long nameTable = offsetOf(Read32(bytes + exportDirectory + 32));
    if (names != 0 && nameTable == 0) {
      FormatText(error, errorSize, "its export name table points outside the file");
      return false;
    }
    for (uint32_t i = 0; i < names && i < MaxNames; ++i) {
      const char* name =
          fits(nameTable + 4ull * i, 4) ? textAt(Read32(bytes + nameTable + 4ull * i)) : nullptr;
      if (!name || !AddExport(name)) {
        FormatText(error, errorSize, "export name %u does not fit in the file", i);
        return false;
      }
    }
  }

  const unsigned long long importDirectory = directory(1);
  // Descriptors have no count: the list ends at the first one whose library name address, at 12,
  // is 0.
  for (unsigned long long descriptor = importDirectory;
       importDirectory && fits(descriptor, ImportDescriptorSize) &&
       Read32(bytes + descriptor + 12) != 0;
       descriptor += ImportDescriptorSize) {
    const char* library = textAt(Read32(bytes + descriptor + 12));
    // The lookup table named first keeps the import names; where it is absent, the address table
    // at 16 holds the same entries, as the loader overwrites them only in memory.
    const uint32_t nameThunks =
        Read32(bytes + descriptor) ? Read32(bytes + descriptor) : Read32(bytes + descriptor + 16);
    const unsigned long long thunks = offsetOf(nameThunks);
    const unsigned thunkSize = wide ? 8 : 4;
    if (!library || !thunks) {
      FormatText(error, errorSize, "an import descriptor points outside the file");
      return false;
    }
    for (int i = 0; i < MaxNames && fits(thunks + thunkSize * i, thunkSize); ++i) {
      const unsigned char* thunk = bytes + thunks + thunkSize * i;
      const uint32_t low = Read32(thunk);
      const uint32_t high = wide ? Read32(thunk + 4) : 0;
      if (low == 0 && high == 0) break;
      // The top bit of an entry marks an import by number, which has no name to add: in PE32,
      // 0x80000005 is ordinal 5.
      if (wide ? (high & 0x80000000u) : (low & 0x80000000u)) continue;  // by ordinal
      const char* name = textAt(low + 2ull);                            // after its hint
      if (!name || !AddImport(library, name)) {
        FormatText(error, errorSize, "a name imported from %s does not fit in the file", library);
        return false;
      }
    }
  }
  return true;
}
