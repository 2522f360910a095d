// The module-image reader's entry points: each format's reader by what the image is, and the
// loader's look at a module file, which reads its headers alone.
#include "veltrane/module_file/module_image.h"

#include <stdlib.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file.h"
#include "veltrane/base/shown_text.h"

namespace {

// The headers read of a file; tables that lie further are checked only against its size.
const unsigned long HeaderRoom = 64 * 1024;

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

bool ForeignModule(const ModuleImage& image, char* reason, size_t size) {
  const char* hint = IsElfImage(image) ? ElfModuleHint : IsPeImage(image) ? PeModuleHint : nullptr;
  if (hint) FormatText(reason, size, "%s", hint);
  return hint != nullptr;
}

}  // namespace

bool ModuleImageFitsItsHeaders(const ModuleImage& image, char* reason, size_t reasonSize) {
  if (IsElfImage(image)) return ElfImageFitsItsHeaders(image, reason, reasonSize);
  if (IsPeImage(image)) return PeImageFitsItsHeaders(image, reason, reasonSize);
  return true;
}

bool ListModuleImageNames(const ModuleImage& image, ModuleImageFormat format,
                          ModuleNameReceiver receive, void* context, char* error,
                          size_t errorSize) {
  return format == ModuleImageFormat::Pe
             ? ListPeImageNames(image, receive, context, error, errorSize)
             : ListElfImageNames(image, receive, context, error, errorSize);
}

namespace {

// The receiver's view of the sections: the bytes they give, together, no more than the image
// holds, so that a table of many sections over the same bytes costs its reader no more than one.
struct SectionBudget {
  ModuleSectionReceiver receive;
  void* context;
  unsigned long long left;
};

bool WithinBudget(void* context, const ModuleSection& section) {
  SectionBudget& budget = *static_cast<SectionBudget*>(context);
  if (section.size > budget.left) return false;
  budget.left -= section.size;
  return budget.receive(budget.context, section);
}

}  // namespace

bool ListModuleImageSections(const ModuleImage& image, ModuleImageFormat format,
                             ModuleSectionReceiver receive, void* context, char* error,
                             size_t errorSize) {
  SectionBudget budget = {receive, context, image.held};
  return format == ModuleImageFormat::Pe
             ? ListPeImageSections(image, WithinBudget, &budget, error, errorSize)
             : ListElfImageSections(image, WithinBudget, &budget, error, errorSize);
}

bool ModuleFileFitsItsHeaders(const char* path, char* reason, size_t reasonSize) {
  InputFile input;
  // On the heap: a message names the path whole, and a page of stack is all there is.
  char* error = static_cast<char*>(malloc(MessageRoom));
  if (!error) {
    FormatText(reason, reasonSize, "no memory to look at it");
    return false;
  }
  const bool opened = input.Open(path, MaxModuleImageBytes, error, MessageRoom);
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
    const ModuleImage image = {bytes, held, input.Size()};
    fits = ModuleImageFitsItsHeaders(image, reason, reasonSize) &&
           !ForeignModule(image, reason, reasonSize);
  }
  free(bytes);
  return fits;
}
