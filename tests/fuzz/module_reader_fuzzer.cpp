// Any bytes as a module file, read by the PE or the ELF reader (MODULE_FORMAT): nothing may read
// out of bounds, and the time and memory of a reading stay in proportion to the input, which the
// per-input limits of the run hold it to.
#include <cstddef>
#include <cstdint>

#include "channel-host/harness/module_file/module_symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModuleSymbols symbols;
  char error[256];
  if (!symbols.ReadBytes(data, static_cast<unsigned long>(size), ModuleFormat::MODULE_FORMAT, error,
                         sizeof error)) {
    return 0;
  }
  symbols.Exports("GetType");
  symbols.DecoratedExport("InitDLL");
  for (int i = 0; i < symbols.ImportCount(); ++i) symbols.Exports(symbols.ImportName(i));
  return 0;
}
