// Entry point of a program: builds its static objects, then runs main with the command line in
// UTF-8, taken from the system's wide-character form so that any file name survives it (the
// narrow form passes through the ANSI code page, which has no room for most characters).
#include <stdlib.h>
#include <windows.h>

#include "winrt/static_initializers.h"

extern "C" int __cdecl __wgetmainargs(int* argc, WCHAR*** argv, WCHAR*** environment, int expand,
                                      int* startInfo);

int main(int argc, char** argv);

namespace {

char* Utf8Copy(const WCHAR* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  char* text = static_cast<char*>(malloc(length > 0 ? static_cast<size_t>(length) : 1));
  if (!text) ExitProcess(2);
  if (length <= 0 ||
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, length, nullptr, nullptr) <= 0) {
    text[0] = '\0';
  }
  return text;
}

}  // namespace

extern "C" void ExeStartup() {
  RunStaticInitializers();
  int argc = 0;
  WCHAR** wideArgv = nullptr;
  WCHAR** environment = nullptr;
  int startInfo = 0;
  __wgetmainargs(&argc, &wideArgv, &environment, 0, &startInfo);
  char** argv = static_cast<char**>(malloc(sizeof *argv * (static_cast<size_t>(argc) + 1)));
  if (!argv) ExitProcess(2);
  for (int i = 0; i < argc; ++i) argv[i] = Utf8Copy(wideArgv[i]);
  argv[argc] = nullptr;
  // What the programs print is UTF-8 too.
  SetConsoleOutputCP(CP_UTF8);
  // This is the C runtime's job that ISO C++ forbids programs: calling main.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmain"
  exit(main(argc, argv));  // exit flushes msvcrt's streams
#pragma clang diagnostic pop
}
