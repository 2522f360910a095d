#include "veltrane/module_file/module_file_headers.h"

#include <stdlib.h>
#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file.h"
#include "veltrane/base/shown_text.h"

namespace {

// No module is larger; a larger file is refused before the platform's loader maps it.
const unsigned long MaxModuleBytes = 1ul << 30;
// The headers read; tables that lie further are checked only against the file's size.
const unsigned long HeaderRoom = 64 * 1024;

struct Headers {
  const unsigned char* bytes;
  unsigned long held;  // bytes read from the start of the file
  unsigned long long fileSize;
  bool bigEndian;

  bool Holds(unsigned long long offset, unsigned long long count) const {
    return offset <= held && count <= held - offset;
  }
  unsigned long long Read(unsigned long long offset, int size) const {
    if (!Holds(offset, static_cast<unsigned long long>(size))) return 0;
    unsigned long long value = 0;
    for (int i = 0; i < size; ++i) {
      const unsigned byte = bytes[offset + (bigEndian ? i : size - 1 - i)];
      value = value << 8 | byte;
    }
    return value;
  }
};

// "its program header table ends at byte 9000, past the end of the file (4096 bytes)".
bool Beyond(const Headers& file, const char* what, unsigned long long end, char* reason,
            size_t size) {
  if (end <= file.fileSize) return false;
  FormatText(reason, size, "%s ends at byte %llu, past the end of the file (%llu bytes)", what, end,
             file.fileSize);
  return true;
}

bool ElfFits(Headers& file, char* reason, size_t size) {
  const bool wide = file.bytes[4] == 2;  // ELFCLASS64
  file.bigEndian = file.bytes[5] == 2;   // ELFDATA2MSB
  const unsigned long long headerSize = wide ? 64 : 52;
  if (Beyond(file, "its ELF header", headerSize, reason, size)) return false;
  const int word = wide ? 8 : 4;
  const unsigned long long programTable = file.Read(wide ? 32 : 28, word);
  const unsigned long long sectionTable = file.Read(wide ? 40 : 32, word);
  const unsigned long long programEntry = file.Read(wide ? 54 : 42, 2);
  const unsigned long long programCount = file.Read(wide ? 56 : 44, 2);
  const unsigned long long sectionEntry = file.Read(wide ? 58 : 46, 2);
  const unsigned long long sectionCount = file.Read(wide ? 60 : 48, 2);
  if (Beyond(file, "its program header table", programTable + programEntry * programCount, reason,
             size)) {
    return false;
  }
  if (sectionTable && Beyond(file, "its section header table",
                             sectionTable + sectionEntry * sectionCount, reason, size)) {
    return false;
  }
  for (unsigned long long i = 0; i < programCount; ++i) {
    const unsigned long long entry = programTable + i * programEntry;
    if (!file.Holds(entry, programEntry) || file.Read(entry, 4) != 1) continue;  // PT_LOAD
    const unsigned long long offset = file.Read(entry + (wide ? 8 : 4), word);
    const unsigned long long bytes = file.Read(entry + (wide ? 32 : 16), word);
    char what[48];
    FormatText(what, sizeof what, "its loaded segment %llu", i);
    if (Beyond(file, what, offset + bytes, reason, size)) return false;
  }
  return true;
}

bool PeFits(Headers& file, char* reason, size_t size) {
  file.bigEndian = false;
  if (Beyond(file, "its DOS header", 64, reason, size)) return false;
  const unsigned long long pe = file.Read(0x3c, 4);
  if (Beyond(file, "its PE header", pe + 24, reason, size)) return false;
  if (!file.Holds(pe, 24) || memcmp(file.bytes + pe, "PE\0\0", 4) != 0) return true;
  const unsigned long long sectionCount = file.Read(pe + 6, 2);
  const unsigned long long optionalSize = file.Read(pe + 20, 2);
  const unsigned long long optional = pe + 24;
  if (Beyond(file, "its optional header", optional + optionalSize, reason, size)) return false;
  if (optionalSize >= 64 &&
      Beyond(file, "its headers (SizeOfHeaders)", file.Read(optional + 60, 4), reason, size)) {
    return false;
  }
  const unsigned long long sections = optional + optionalSize;
  if (Beyond(file, "its section table", sections + 40 * sectionCount, reason, size)) return false;
  for (unsigned long long i = 0; i < sectionCount; ++i) {
    const unsigned long long entry = sections + 40 * i;
    if (!file.Holds(entry, 40)) break;
    const unsigned long long bytes = file.Read(entry + 16, 4);
    const unsigned long long offset = file.Read(entry + 20, 4);
    char name[9] = "";
    memcpy(name, file.bytes + entry, 8);
    char what[64];
    FormatText(what, sizeof what, "the raw data of its section %s", ShownText(name).text);
    if (bytes && Beyond(file, what, offset + bytes, reason, size)) return false;
  }
  return true;
}

// A module of the other platform's format, which this platform's loader would refuse in words
// that do not say where it can be checked.
#if defined(_WIN32)
const char* const ElfModuleHint =
    "it is a Linux shared object, which a Windows host cannot load: check it with the native "
    "channel-host";
const char* const PeModuleHint = nullptr;
#else
const char* const ElfModuleHint = nullptr;
const char* const PeModuleHint =
    "it is a Windows DLL, which a native host cannot load: check it with channel-host.exe under "
    "Wine";
#endif

bool ForeignModule(const char* hint, char* reason, size_t size) {
  if (hint) FormatText(reason, size, "%s", hint);
  return hint != nullptr;
}

}  // namespace

bool ModuleFileFitsItsHeaders(const char* path, char* reason, size_t reasonSize) {
  InputFile input;
  // On the heap: a message names the path whole, and a page of stack is all there is.
  char* error = static_cast<char*>(malloc(MessageRoom));
  if (!error) {
    FormatText(reason, reasonSize, "no memory to look at it");
    return false;
  }
  const bool opened = input.Open(path, MaxModuleBytes, error, MessageRoom);
  // InputFile names the path as it shows it; the reason here is without it.
  if (!opened) FormatText(reason, reasonSize, "%s", WithoutNamePrefix(error, ShownPath(path).text));
  free(error);
  if (!opened) return false;
  const unsigned long held = input.Size() < HeaderRoom ? input.Size() : HeaderRoom;
  unsigned char* bytes = static_cast<unsigned char*>(malloc(held ? held : 1));
  if (!bytes) {
    FormatText(reason, reasonSize, "no memory to read its headers");
    return false;
  }
  bool fits = true;
  if (!input.Read(bytes, held)) {
    FormatText(reason, reasonSize, "its headers cannot be read");
    fits = false;
  } else {
    Headers file = {bytes, held, input.Size(), false};
    if (held >= 16 && memcmp(bytes,
                             "\x7f"
                             "ELF",
                             4) == 0) {
      fits = ElfFits(file, reason, reasonSize) && !ForeignModule(ElfModuleHint, reason, reasonSize);
    } else if (held >= 2 && memcmp(bytes, "MZ", 2) == 0) {
      fits = PeFits(file, reason, reasonSize) && !ForeignModule(PeModuleHint, reason, reasonSize);
    }
  }
  free(bytes);
  return fits;
}
