// The constants of a module's own file for its fuzz dictionary: the compare immediates of its
// code sections and the NUL-terminated strings of its read-only data.

#include "channel-host/fuzz/compare_immediates.h"
#include "channel-host/fuzz/fuzz_dictionary.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/module_file/module_image.h"

namespace {

// Shorter runs of printable bytes are mostly pieces of other data; a block's tag has 3 or 4.
const unsigned ShortestString = 3;

struct Taking {
  const ModuleImage* image;
  FuzzDictionary* dictionary;
};

void TakeImmediate(void* context, const unsigned char* bytes, unsigned size) {
  static_cast<FuzzDictionary*>(context)->Add(bytes, size);
}

void TakeStrings(const unsigned char* bytes, unsigned long long size, FuzzDictionary& dictionary) {
  unsigned long long start = 0;
  for (unsigned long long at = 0; at < size; ++at) {
    const unsigned char byte = bytes[at];
    if (byte >= 0x20 && byte <= 0x7e) continue;
    const unsigned long long length = at - start;
    if (byte == 0 && length >= ShortestString && length <= MaxDictionaryEntrySize) {
      dictionary.Add(bytes + start, static_cast<unsigned>(length));
    }
    start = at + 1;
  }
}

bool TakeSection(void* context, const ModuleSection& section) {
  const Taking& taking = *static_cast<const Taking*>(context);
  const unsigned char* bytes = taking.image->bytes + section.fileOffset;
  if (section.code && section.x86Code) {
    FindCompareImmediates(bytes, static_cast<size_t>(section.size), section.wideCode, TakeImmediate,
                          taking.dictionary);
  } else if (!section.code && !section.writable) {
    TakeStrings(bytes, section.size, *taking.dictionary);
  }
  return true;
}

}  // namespace

bool TakeModuleConstants(const char* path, FuzzDictionary& dictionary, char* error,
                         size_t errorSize) {
  WholeFile input;
  if (!input.Read(path, MaxModuleImageBytes, error, errorSize)) return false;
  const unsigned long size = input.Size();
  const unsigned char* bytes = input.Bytes();
  const ModuleImage image = {bytes, size, size};
  const bool pe = size >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
  const bool elf =
      size >= 4 && bytes[0] == 0x7f && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
  if (!pe && !elf) {
    FormatText(error, errorSize, "%s: neither a Windows DLL nor an ELF shared object",
               ShownPath(path).text);
    return false;
  }
  Taking taking = {&image, &dictionary};
  char why[160];
  if (!ListModuleImageSections(image, pe ? ModuleImageFormat::Pe : ModuleImageFormat::Elf,
                               TakeSection, &taking, why, sizeof why)) {
    FormatText(error, errorSize, "%s: %s", ShownPath(path).text, why);
    return false;
  }
  return true;
}
