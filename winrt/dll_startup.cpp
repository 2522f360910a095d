// Entry point of a DLL: builds its static objects when it is loaded, then hands over to DllMain;
// when it is unloaded, DllMain first, then the destructors of its static objects, last built
// first.
#include <windows.h>

#include "winrt/static_initializers.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

void (*runStaticDestructors)();

extern "C" BOOL WINAPI DllStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) RunStaticInitializers();
  const BOOL result = DllMain(instance, reason, reserved);
  if (reason == DLL_PROCESS_DETACH && runStaticDestructors) runStaticDestructors();
  return result;
}
