// pass-driver module|floor N: runs N clear passes of the module or of its floor, for counting
// instructions under callgrind.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/pass_fixture.h"
#include "veltrane/engine/engine_control.h"

int main(int argc, char** argv) {
  const bool module = argc == 3 && std::strcmp(argv[1], "module") == 0;
  const bool floor = argc == 3 && std::strcmp(argv[1], "floor") == 0;
  const long passes = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if ((!module && !floor) || passes <= 0) {
    std::fprintf(stderr, "usage: pass-driver module|floor PASSES\n");
    return 2;
  }
  PassFixture fixture;
  for (long i = 0; i < passes; ++i) {
    BeginFrame();
    if (module) {
      fixture.module->CallChannel();
    } else {
      fixture.floor.FullPass();
    }
  }
  return 0;
}
