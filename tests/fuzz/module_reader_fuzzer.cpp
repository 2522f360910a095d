// Any bytes as a module file, through the one module-image reader: the loader's check of its
// headers, on the whole file and on its first half as the loader reads the headers of a larger
// file, the name lists and the section lists of both formats, every section's bytes read as the
// fuzz dictionary scans them. Nothing may read out of bounds, and the time and
// memory of a reading stay in proportion to the input, which the per-input limits of the run
// hold it to.
#include <cstddef>
#include <cstdint>

#include "channel-host/fuzz/compare_immediates.h"
#include "channel-host/harness/module_file/module_symbols.h"
#include "veltrane/module_file/module_image.h"

namespace {

void TakeImmediate(void*, const unsigned char*, unsigned) {}

bool ScanSection(void* context, const ModuleSection& section) {
  const ModuleImage& image = *static_cast<const ModuleImage*>(context);
  if (section.fileOffset > image.held || section.size > image.held - section.fileOffset) {
    __builtin_trap();
  }
  FindCompareImmediates(image.bytes + section.fileOffset, static_cast<size_t>(section.size),
                        section.wideCode, TakeImmediate, nullptr);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const unsigned long count = static_cast<unsigned long>(size);
  const ModuleImage image = {data, count, count};
  char reason[256];
  ModuleImageFitsItsHeaders(image, reason, sizeof reason);
  ModuleImageFitsItsHeaders({data, count / 2, count}, reason, sizeof reason);
  const ModuleImageFormat formats[] = {ModuleImageFormat::Pe, ModuleImageFormat::Elf};
  for (ModuleImageFormat format : formats) {
    ListModuleImageSections(image, format, ScanSection, const_cast<ModuleImage*>(&image), reason,
                            sizeof reason);
    ModuleSymbols symbols;
    if (!symbols.List(image, format, reason, sizeof reason)) continue;
    symbols.Exports("GetType");
    symbols.DecoratedExport("InitDLL");
    for (int i = 0; i < symbols.ImportCount(); ++i) symbols.Exports(symbols.ImportName(i));
  }
  return 0;
}
