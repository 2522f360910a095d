// The ELF reader: the headers of an ELF32 or ELF64 object of either byte order as the loader
// checks them, and the defined and undefined entries of its dynamic symbol table. A file has one
// such table; a damaged one may give many over the same symbols, so the entries read are counted
// over every table.
#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/module_file/module_image.h"
#include "veltrane/module_file/module_image_bytes.h"

namespace {

const unsigned ClassOf32 = 1, ClassOf64 = 2;        // e_ident[EI_CLASS]
const unsigned BigEndianData = 2;                   // e_ident[EI_DATA]
const unsigned long long LoadedSegment = 1;         // PT_LOAD
const unsigned long long DynamicSymbols = 11;       // SHT_DYNSYM
const unsigned GlobalBinding = 1, WeakBinding = 2;  // STB_GLOBAL, STB_WEAK
const unsigned long long UndefinedSection = 0;      // SHN_UNDEF

// Where the header says the tables lie, and the sizes of the class's entries.
struct ElfLayout {
  bool wide;  // ELF64
  int word;   // the bytes of an address or an offset
  unsigned long long headerSize;
  unsigned long long programTable, programEntry, programCount;
  unsigned long long sectionTable, sectionEntry, sectionCount;
};

// The layout of the header's class, read in the header's byte order, which `file` takes.
ElfLayout LayoutOf(ImageBytes& file) {
  ElfLayout layout;
  layout.wide = file.image.bytes[4] == ClassOf64;
  file.bigEndian = file.image.bytes[5] == BigEndianData;
  layout.word = layout.wide ? 8 : 4;
  layout.headerSize = layout.wide ? 64 : 52;
  layout.programTable = file.Number(layout.wide ? 32 : 28, layout.word);
  layout.sectionTable = file.Number(layout.wide ? 40 : 32, layout.word);
  layout.programEntry = file.Number(layout.wide ? 54 : 42, 2);
  layout.programCount = file.Number(layout.wide ? 56 : 44, 2);
  layout.sectionEntry = file.Number(layout.wide ? 58 : 46, 2);
  layout.sectionCount = file.Number(layout.wide ? 60 : 48, 2);
  return layout;
}

// One entry of the section table.
struct Section {
  unsigned long long type, offset, size, link, entrySize;
};

Section SectionAt(const ImageBytes& file, const ElfLayout& layout, unsigned long long index) {
  const unsigned long long at = layout.sectionTable + index * layout.sectionEntry;
  const bool wide = layout.wide;
  return {file.Number(at + 4, 4), file.Number(at + (wide ? 24 : 16), layout.word),
          file.Number(at + (wide ? 32 : 20), layout.word), file.Number(at + (wide ? 40 : 24), 4),
          file.Number(at + (wide ? 56 : 36), layout.word)};
}

// The names of one dynamic symbol table, given to `receive`: an undefined symbol not weakly
// bound is imported, a defined global or weak one of default visibility exported.
bool ListSymbols(const ImageBytes& file, const ElfLayout& layout, const Section& symbols,
                 unsigned long count, const Section& names, ModuleNameReceiver receive,
                 void* context, char* error, size_t errorSize) {
  for (unsigned long index = 0; index < count; ++index) {
    const unsigned long long symbol = symbols.offset + index * symbols.entrySize;
    const unsigned long long nameOffset = file.Number(symbol, 4);
    const unsigned info = static_cast<unsigned>(file.Number(symbol + (layout.wide ? 4 : 12), 1));
    const unsigned other = static_cast<unsigned>(file.Number(symbol + (layout.wide ? 5 : 13), 1));
    const unsigned long long section = file.Number(symbol + (layout.wide ? 6 : 14), 2);
    if (nameOffset == 0) continue;  // no name
    const char* name = file.TextAt(names.offset + nameOffset, names.offset + names.size);
    if (!name) {
      FormatText(error, errorSize,
                 "the name of dynamic symbol %lu has no end in its string table (within %lu "
                 "bytes)",
                 index, MaxModuleNameLength);
      return false;
    }
    if (!name[0]) continue;
    const unsigned binding = info >> 4;
    const bool defaultVisibility = (other & 3) == 0;
    const bool noted =
        section == UndefinedSection
            ? binding == WeakBinding || receive(context, ModuleNameKind::Import, nullptr, name)
            : (binding != GlobalBinding && binding != WeakBinding) || !defaultVisibility ||
                  receive(context, ModuleNameKind::Export, nullptr, name);
    if (!noted) {
      FormatText(error, errorSize, "no memory for its symbols");
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsElfImage(const ModuleImage& image) {
  return image.held >= 16 && memcmp(image.bytes,
                                    "\x7f"
                                    "ELF",
                                    4) == 0;
}

bool ElfImageFitsItsHeaders(const ModuleImage& image, char* reason, size_t size) {
  ImageBytes file = {image, false};
  const ElfLayout layout = LayoutOf(file);
  if (file.Beyond("its ELF header", layout.headerSize, reason, size)) return false;
  if (file.Beyond("its program header table",
                  layout.programTable + layout.programEntry * layout.programCount, reason, size)) {
    return false;
  }
  if (layout.sectionTable &&
      file.Beyond("its section header table",
                  layout.sectionTable + layout.sectionEntry * layout.sectionCount, reason, size)) {
    return false;
  }
  for (unsigned long long i = 0; i < layout.programCount; ++i) {
    const unsigned long long entry = layout.programTable + i * layout.programEntry;
    if (!file.Holds(entry, layout.programEntry) || file.Number(entry, 4) != LoadedSegment) {
      continue;
    }
    const unsigned long long offset = file.Number(entry + (layout.wide ? 8 : 4), layout.word);
    const unsigned long long bytes = file.Number(entry + (layout.wide ? 32 : 16), layout.word);
    char what[48];
    FormatText(what, sizeof what, "its loaded segment %llu", i);
    if (file.Beyond(what, offset + bytes, reason, size)) return false;
  }
  return true;
}

bool ListElfImageNames(const ModuleImage& image, ModuleNameReceiver receive, void* context,
                       char* error, size_t errorSize) {
  ImageBytes file = {image, false};
  if (!IsElfImage(image)) {
    FormatText(error, errorSize, "not an ELF shared object (no ELF header)");
    return false;
  }
  if (image.bytes[4] != ClassOf32 && image.bytes[4] != ClassOf64) {
    FormatText(error, errorSize, "its ELF class %u is neither 32- nor 64-bit", image.bytes[4]);
    return false;
  }
  const ElfLayout layout = LayoutOf(file);
  if (!file.Holds(0, layout.headerSize)) {
    FormatText(error, errorSize, "its ELF header does not fit in the file");
    return false;
  }
  if (layout.sectionEntry != (layout.wide ? 64u : 40u) ||
      !file.Holds(layout.sectionTable, layout.sectionCount * layout.sectionEntry)) {
    FormatText(error, errorSize, "its section table does not fit in the file");
    return false;
  }
  unsigned long long entriesRead = 0;
  for (unsigned long long i = 0; i < layout.sectionCount; ++i) {
    const Section symbols = SectionAt(file, layout, i);
    if (symbols.type != DynamicSymbols) continue;
    if (symbols.link >= layout.sectionCount || symbols.entrySize != (layout.wide ? 24u : 16u) ||
        !file.Holds(symbols.offset, symbols.size)) {
      FormatText(error, errorSize, "its dynamic symbol table does not fit in the file");
      return false;
    }
    const Section names = SectionAt(file, layout, symbols.link);
    if (!file.Holds(names.offset, names.size)) {
      FormatText(error, errorSize, "its dynamic symbol names do not fit in the file");
      return false;
    }
    // The table lies in what is held, so its size is an unsigned long: no 64-bit division, which
    // the Windows target has no runtime for.
    const unsigned long count =
        static_cast<unsigned long>(symbols.size) / static_cast<unsigned long>(symbols.entrySize);
    entriesRead += count;
    if (entriesRead > MaxModuleNames) {
      FormatText(error, errorSize, "more than %d dynamic symbols: not a real module",
                 MaxModuleNames);
      return false;
    }
    if (!ListSymbols(file, layout, symbols, count, names, receive, context, error, errorSize)) {
      return false;
    }
  }
  return true;
}

bool ListElfImageSections(const ModuleImage& image, ModuleSectionReceiver receive, void* context,
                          char* error, size_t errorSize) {
  ImageBytes file = {image, false};
  if (!IsElfImage(image) || (image.bytes[4] != ClassOf32 && image.bytes[4] != ClassOf64)) {
    FormatText(error, errorSize, "not an ELF shared object (no ELF header)");
    return false;
  }
  const ElfLayout layout = LayoutOf(file);
  if (!file.Holds(layout.sectionTable, layout.sectionCount * layout.sectionEntry)) {
    FormatText(error, errorSize, "its section table does not fit in the file");
    return false;
  }
  const unsigned long long ProgramBits = 1;                           // SHT_PROGBITS
  const unsigned long long Writable = 1, Loaded = 2, Executable = 4;  // SHF_*
  const unsigned long long machine = file.Number(18, 2);              // e_machine
  for (unsigned long long i = 0; i < layout.sectionCount; ++i) {
    const Section entry = SectionAt(file, layout, i);
    const unsigned long long flags =
        file.Number(layout.sectionTable + i * layout.sectionEntry + 8, layout.word);
    if (entry.type != ProgramBits || !(flags & Loaded) || entry.size == 0 ||
        entry.offset >= image.held) {
      continue;
    }
    const unsigned long long room = image.held - entry.offset;
    ModuleSection section = {entry.offset,
                             entry.size < room ? entry.size : room,
                             (flags & Executable) != 0,
                             (flags & Writable) != 0,
                             machine == 3 || machine == 62,
                             machine == 62};
    if (!receive(context, section)) break;
  }
  return true;
}
