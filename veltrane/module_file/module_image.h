// The one reader of module files (PE32 and PE32+ images, ELF32 and ELF64 shared objects of
// either byte order), over the file's bytes and by plain byte reads, so that every platform
// reads both: what the loader checks before the platform's loader maps a file, and the names a
// module exports and imports. Every offset is checked before it is followed, and the work and
// memory of a reading grow with the file's size at most. The stand-in's own: host programs
// use it, modules cannot.
#pragma once

#include <stddef.h>

#include "host/export.h"

// No module is larger; a larger file is refused before anything reads or maps it.
inline constexpr unsigned long MaxModuleImageBytes = 1ul << 30;
// Far above any module's: a channel module has a few dozen names of each kind.
inline constexpr int MaxModuleNames = 1 << 16;
// Every name the lists give ends within this many bytes.
inline constexpr unsigned long MaxModuleNameLength = 4096;

// The first `held` bytes of a file of `fileSize` bytes (the whole file when they are equal).
struct ModuleImage {
  const unsigned char* bytes;
  unsigned long held;
  unsigned long long fileSize;
};

enum class ModuleImageFormat { Pe, Elf };

// False, with a one-line reason in `reason`, when a table or segment the headers give lies past
// the end of the file, which would kill the process that maps it. A file of neither format
// fits: the platform's loader refuses it in its own words.
VELTRANE_API bool ModuleImageFitsItsHeaders(const ModuleImage& image, char* reason,
                                            size_t reasonSize);

enum class ModuleNameKind { Export, Import };
// Takes one name of the image, which points into its bytes; `library` is the DLL an import of a
// PE image is bound to, and null otherwise. False when there is no memory to keep it.
using ModuleNameReceiver = bool (*)(void* context, ModuleNameKind kind, const char* library,
                                    const char* name);

// Gives every exported and imported name of the whole image (`held` is its size) to `receive`,
// as a module of `format`: a PE image's export directory and its imports by name, an ELF
// object's defined and undefined dynamic symbols. False, with a one-line reason, when the image
// is not of that format or a table the names are in lies outside it.
VELTRANE_API bool ListModuleImageNames(const ModuleImage& image, ModuleImageFormat format,
                                       ModuleNameReceiver receive, void* context, char* error,
                                       size_t errorSize);

// A section of a module's image that the file holds, as the image's sections list gives it:
// where its bytes lie in the file (within what is held), whether the image runs it as code, and
// whether that code is x86-64 (else 32-bit x86, or another machine's).
struct ModuleSection {
  unsigned long long fileOffset;
  unsigned long long size;
  bool code;
  bool writable;
  bool x86Code;
  bool wideCode;  // x86-64
};
// Takes one section; false stops the listing.
using ModuleSectionReceiver = bool (*)(void* context, const ModuleSection& section);

// Gives every section of the image with bytes in the file to `receive` (a PE image's section
// table, an ELF object's section headers of program bits), cut to what the image holds, until
// their bytes together would pass what the image holds (overlapping sections). False,
// with a one-line reason, when the image is not of `format` or its table lies outside it.
VELTRANE_API bool ListModuleImageSections(const ModuleImage& image, ModuleImageFormat format,
                                          ModuleSectionReceiver receive, void* context, char* error,
                                          size_t errorSize);

// Within the library: each format's reader (module_image_pe.cpp, module_image_elf.cpp). What
// the first bytes say the image is; the checks of its headers take an image of their format.
bool IsPeImage(const ModuleImage& image);
bool IsElfImage(const ModuleImage& image);
bool PeImageFitsItsHeaders(const ModuleImage& image, char* reason, size_t reasonSize);
bool ElfImageFitsItsHeaders(const ModuleImage& image, char* reason, size_t reasonSize);
bool ListPeImageNames(const ModuleImage& image, ModuleNameReceiver receive, void* context,
                      char* error, size_t errorSize);
bool ListElfImageNames(const ModuleImage& image, ModuleNameReceiver receive, void* context,
                       char* error, size_t errorSize);
bool ListPeImageSections(const ModuleImage& image, ModuleSectionReceiver receive, void* context,
                         char* error, size_t errorSize);
bool ListElfImageSections(const ModuleImage& image, ModuleSectionReceiver receive, void* context,
                          char* error, size_t errorSize);

// The loader's look at a module file before the platform's loader maps it, which trusts its
// headers: the file must be a regular one (a FIFO would make it wait, a device would be read for
// ever) of at most MaxModuleImageBytes, and fit its headers. False, with a one-line reason
// (without the path); a module of the other platform (a DLL natively, a shared object on
// Windows) is refused with where it can be checked.
bool ModuleFileFitsItsHeaders(const char* path, char* reason, size_t reasonSize);
