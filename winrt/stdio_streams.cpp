// Wine's C runtime headers name the standard streams through the newer runtime's
// __acrt_iob_func, which msvcrt.dll lacks; msvcrt.dll keeps them in its _iob array.
#include <stdio.h>

namespace {
FILE* __cdecl StandardStream(unsigned index) {
  return __p__iob() + index;
}
}  // namespace

// What the headers' dllimport reference of __acrt_iob_func reads its address from.
extern "C" FILE*(__cdecl* const importedStandardStream)(unsigned)__asm__("__imp____acrt_iob_func") =
    StandardStream;
