// The PE reader: the headers of a PE32 or PE32+ image as the loader checks them, and the names of
// its export directory and of its imports by name.
#include <stdlib.h>
#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/module_file/module_image.h"
#include "veltrane/module_file/module_image_bytes.h"

namespace {

const unsigned long DosHeaderSize = 64;
const unsigned long FileHeaderSize = 24;  // the signature and the COFF file header
const unsigned long SectionHeaderSize = 40;
const unsigned long ImportDescriptorSize = 20;

// Where the headers say their parts lie, as offsets of the file.
struct PeLayout {
  unsigned long long peHeader;
  unsigned long long sectionCount;
  unsigned long long optionalHeader;
  unsigned long long optionalSize;
  unsigned long long sectionTable;
  bool hasSignature;  // the file holds the "PE\0\0" signature where the DOS header says
};

PeLayout LayoutOf(const ImageBytes& file) {
  PeLayout layout;
  layout.peHeader = file.Number(0x3c, 4);
  layout.hasSignature = file.Holds(layout.peHeader, FileHeaderSize) &&
                        memcmp(file.image.bytes + layout.peHeader, "PE\0\0", 4) == 0;
  layout.sectionCount = file.Number(layout.peHeader + 6, 2);
  layout.optionalSize = file.Number(layout.peHeader + 20, 2);
  layout.optionalHeader = layout.peHeader + FileHeaderSize;
  layout.sectionTable = layout.optionalHeader + layout.optionalSize;
  return layout;
}

// Where a section of the loaded image lies and what the file holds of it.
struct SectionSpan {
  unsigned long long start;
  unsigned long long length;
  unsigned long long fileOffset;
};

int ByStart(const void* a, const void* b) {
  const unsigned long long left = static_cast<const SectionSpan*>(a)->start;
  const unsigned long long right = static_cast<const SectionSpan*>(b)->start;
  return left < right ? -1 : left > right;
}

// The section table sorted by address, each span cut where the next section starts (the loader
// maps that one over it), so that an address is found by a binary search.
class SectionMap {
 public:
  ~SectionMap() { free(spans); }
  bool Build(const ImageBytes& file, unsigned long long table, unsigned sectionCount) {
    spans = static_cast<SectionSpan*>(malloc(sizeof *spans * (sectionCount ? sectionCount : 1)));
    if (!spans) return false;
    for (unsigned i = 0; i < sectionCount; ++i) {
      const unsigned long long header = table + i * SectionHeaderSize;
      spans[i] = {file.Number(header + 12, 4), file.Number(header + 16, 4),
                  file.Number(header + 20, 4)};
    }
    qsort(spans, sectionCount, sizeof *spans, ByStart);
    for (unsigned i = 0; i + 1 < sectionCount; ++i) {
      const unsigned long long room = spans[i + 1].start - spans[i].start;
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
    if (end) *end = span.fileOffset + span.length;
    return span.fileOffset + (address - span.start);
  }

 private:
  SectionSpan* spans = nullptr;
  unsigned count = 0;
};

// The names of the export directory at `directory`, given to `receive`.
bool ListExports(const ImageBytes& file, const SectionMap& sections, unsigned long long directory,
                 ModuleNameReceiver receive, void* context, char* error, size_t errorSize) {
  if (!file.Holds(directory, 40)) {
    FormatText(error, errorSize, "its export directory does not fit in the file");
    return false;
  }
  const unsigned long long names = file.Number(directory + 24, 4);
  const unsigned long long nameTable = sections.OffsetOf(file.Number(directory + 32, 4));
  if (names > MaxModuleNames) {
    FormatText(error, errorSize, "more than %d exported names: not a real module", MaxModuleNames);
    return false;
  }
  if (names != 0 && nameTable == 0) {
    FormatText(error, errorSize, "its export name table points outside the file");
    return false;
  }
  for (unsigned long long i = 0; i < names; ++i) {
    unsigned long long end = 0;
    const unsigned long long at = file.Holds(nameTable + 4 * i, 4)
                                      ? sections.OffsetOf(file.Number(nameTable + 4 * i, 4), &end)
                                      : 0;
    const char* name = at ? file.TextAt(at, end) : nullptr;
    if (!name) {
      FormatText(error, errorSize,
                 "export name %llu does not end in its section (within %lu bytes)", i,
                 MaxModuleNameLength);
      return false;
    }
    if (!receive(context, ModuleNameKind::Export, nullptr, name)) {
      FormatText(error, errorSize, "no memory for its exported names");
      return false;
    }
  }
  return true;
}

// The names imported by name through the descriptors at `directory`, given to `receive`. Import
// entries are counted over every descriptor: a damaged file may point many at one long table.
bool ListImports(const ImageBytes& file, const SectionMap& sections, unsigned long long directory,
                 bool wide, ModuleNameReceiver receive, void* context, char* error,
                 size_t errorSize) {
  auto textAt = [&](unsigned long long address) -> const char* {
    unsigned long long end = 0;
    const unsigned long long offset = sections.OffsetOf(address, &end);
    return offset ? file.TextAt(offset, end) : nullptr;
  };
  const int thunkSize = wide ? 8 : 4;
  long entriesRead = 0;
  for (unsigned long long descriptor = directory;
       file.Holds(descriptor, ImportDescriptorSize) && file.Number(descriptor + 12, 4) != 0;
       descriptor += ImportDescriptorSize) {
    const char* library = textAt(file.Number(descriptor + 12, 4));
    const unsigned long long nameThunks =
        file.Number(descriptor, 4) ? file.Number(descriptor, 4) : file.Number(descriptor + 16, 4);
    const unsigned long long thunks = sections.OffsetOf(nameThunks);
    if (!library) {
      FormatText(error, errorSize,
                 "the library name of an import descriptor does not end in its section (within "
                 "%lu bytes)",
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
    for (unsigned long long thunk = thunks;; thunk += thunkSize) {
      if (!file.Holds(thunk, thunkSize)) {
        FormatText(error, errorSize, "the names imported from %s have no end in the file",
                   ShownText(library).text);
        return false;
      }
      const unsigned long long entry = file.Number(thunk, thunkSize);
      if (entry == 0) break;
      if (++entriesRead > MaxModuleNames) {
        FormatText(error, errorSize, "more than %d imported names: not a real module",
                   MaxModuleNames);
        return false;
      }
      if (entry >> (8 * thunkSize - 1)) continue;            // by ordinal
      const char* name = textAt((entry & 0xffffffffu) + 2);  // after its hint
      if (!name) {
        FormatText(error, errorSize,
                   "a name imported from %s does not end in its section (within %lu bytes)",
                   ShownText(library).text, MaxModuleNameLength);
        return false;
      }
      if (!receive(context, ModuleNameKind::Import, library, name)) {
        FormatText(error, errorSize, "no memory for its imported names");
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool IsPeImage(const ModuleImage& image) {
  return image.held >= 2 && memcmp(image.bytes, "MZ", 2) == 0;
}

bool PeImageFitsItsHeaders(const ModuleImage& image, char* reason, size_t size) {
  const ImageBytes file = {image, false};
  if (file.Beyond("its DOS header", DosHeaderSize, reason, size)) return false;
  const PeLayout layout = LayoutOf(file);
  if (file.Beyond("its PE header", layout.peHeader + FileHeaderSize, reason, size)) return false;
  if (!layout.hasSignature) return true;
  if (file.Beyond("its optional header", layout.sectionTable, reason, size)) return false;
  if (layout.optionalSize >= 64 &&
      file.Beyond("its headers (SizeOfHeaders)", file.Number(layout.optionalHeader + 60, 4), reason,
                  size)) {
    return false;
  }
  if (file.Beyond("its section table",
                  layout.sectionTable + SectionHeaderSize * layout.sectionCount, reason, size)) {
    return false;
  }
  for (unsigned long long i = 0; i < layout.sectionCount; ++i) {
    const unsigned long long entry = layout.sectionTable + SectionHeaderSize * i;
    if (!file.Holds(entry, SectionHeaderSize)) break;
    const unsigned long long bytes = file.Number(entry + 16, 4);
    const unsigned long long offset = file.Number(entry + 20, 4);
    char name[9] = "";
    memcpy(name, image.bytes + entry, 8);
    char what[64];
    FormatText(what, sizeof what, "the raw data of its section %s", ShownText(name).text);
    if (bytes && file.Beyond(what, offset + bytes, reason, size)) return false;
  }
  return true;
}

bool ListPeImageNames(const ModuleImage& image, ModuleNameReceiver receive, void* context,
                      char* error, size_t errorSize) {
  const ImageBytes file = {image, false};
  if (!IsPeImage(image) || !file.Holds(0, DosHeaderSize)) {
    FormatText(error, errorSize, "not a Windows module (no MZ header)");
    return false;
  }
  const PeLayout layout = LayoutOf(file);
  if (!layout.hasSignature) {
    FormatText(error, errorSize, "not a Windows module (no PE header)");
    return false;
  }
  if (!file.Holds(layout.optionalHeader, layout.optionalSize) || layout.optionalSize < 2) {
    FormatText(error, errorSize, "its optional header does not fit in the file");
    return false;
  }
  const bool wide = file.Number(layout.optionalHeader, 2) == 0x20b;  // PE32+
  const unsigned long long directories = layout.optionalHeader + (wide ? 112 : 96);
  const unsigned long long directoryCount =
      file.Number(layout.optionalHeader + (wide ? 108 : 92), 4);
  if (!file.Holds(layout.sectionTable, layout.sectionCount * SectionHeaderSize)) {
    FormatText(error, errorSize, "its section table does not fit in the file");
    return false;
  }
  SectionMap sections;
  if (!sections.Build(file, layout.sectionTable, static_cast<unsigned>(layout.sectionCount))) {
    FormatText(error, errorSize, "no memory for its %llu sections", layout.sectionCount);
    return false;
  }
  // The file offset of data directory `index` in `offset`, 0 when the module has none; false when
  // it points outside what the file holds.
  auto directory = [&](unsigned index, unsigned long long* offset) {
    *offset = 0;
    if (index >= directoryCount || !file.Holds(directories + 8 * index, 8)) return true;
    const unsigned long long address = file.Number(directories + 8 * index, 4);
    if (address) *offset = sections.OffsetOf(address);
    return address == 0 || *offset != 0;
  };
  unsigned long long exports = 0, imports = 0;
  const bool exportsFound = directory(0, &exports);
  if (!exportsFound || !directory(1, &imports)) {
    FormatText(error, errorSize, "its %s directory points outside the file",
               exportsFound ? "import" : "export");
    return false;
  }
  return (!exports || ListExports(file, sections, exports, receive, context, error, errorSize)) &&
         (!imports ||
          ListImports(file, sections, imports, wide, receive, context, error, errorSize));
}

bool ListPeImageSections(const ModuleImage& image, ModuleSectionReceiver receive, void* context,
                         char* error, size_t errorSize) {
  const ImageBytes file = {image, false};
  const PeLayout layout = LayoutOf(file);
  if (!IsPeImage(image) || !layout.hasSignature) {
    FormatText(error, errorSize, "not a Windows module (no PE header)");
    return false;
  }
  if (!file.Holds(layout.sectionTable, layout.sectionCount * SectionHeaderSize)) {
    FormatText(error, errorSize, "its section table does not fit in the file");
    return false;
  }
  const unsigned long long machine = file.Number(layout.peHeader + 4, 2);
  const unsigned long long CodeContent = 0x20, Executable = 0x20000000, Writable = 0x80000000;
  for (unsigned long long i = 0; i < layout.sectionCount; ++i) {
    const unsigned long long header = layout.sectionTable + i * SectionHeaderSize;
    const unsigned long long offset = file.Number(header + 20, 4);
    unsigned long long size = file.Number(header + 16, 4);
    const unsigned long long flags = file.Number(header + 36, 4);
    if (size == 0 || offset >= image.held) continue;
    if (size > image.held - offset) size = image.held - offset;
    ModuleSection section = {offset,
                             size,
                             (flags & (CodeContent | Executable)) != 0,
                             (flags & Writable) != 0,
                             machine == 0x14c || machine == 0x8664,
                             machine == 0x8664};
    if (!receive(context, section)) break;
  }
  return true;
}
