// Entry point of a program: builds its static objects, then runs main with the command line.
#include <stdlib.h>

#include "static_initializers.h"

extern "C" int __cdecl __getmainargs(int* argc, char*** argv, char*** environment, int expand,
                                     int* startInfo);

int main(int argc, char** argv);

extern "C" void ExeStartup() {
  RunStaticInitializers();
  int argc = 0;
  char** argv = nullptr;
  char** environment = nullptr;
  int startInfo = 0;
  __getmainargs(&argc, &argv, &environment, 0, &startInfo);
  // This is the C runtime's job that ISO C++ forbids programs: calling main.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmain"
  exit(main(argc, argv));  // exit flushes msvcrt's streams
#pragma clang diagnostic pop
}
