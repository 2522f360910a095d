// Any bytes as a module file, through the one module-image reader: the loader's check of its
// headers, on the whole file and on its first half as the loader reads the headers of a larger
// file, and the name lists of both formats. Nothing may read out of bounds, and the time and
// memory of a reading stay in proportion to the input, which the per-input limits of the run
// hold it to.
#include <cstddef>
#include <cstdint>

#include "channel-host/harness/module_file/module_symbols.h"
#include "veltrane/module_file/module_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const unsigned long count = static_cast<unsigned long>(size);
  const ModuleImage image = {data, count, count};
  char reason[256];
  ModuleImageFitsItsHeaders(image, reason, sizeof reason);
  ModuleImageFitsItsHeaders({data, count / 2, count}, reason, sizeof reason);
  const ModuleImageFormat formats[] = {ModuleImageFormat::Pe, ModuleImageFormat::Elf};
  for (ModuleImageFormat format : formats) {
    ModuleSymbols symbols;
    if (!symbols.List(image, format, reason, sizeof reason)) continue;
    symbols.Exports("GetType");
    symbols.DecoratedExport("InitDLL");
    for (int i = 0; i < symbols.ImportCount(); ++i) symbols.Exports(symbols.ImportName(i));
  }
  return 0;
}
