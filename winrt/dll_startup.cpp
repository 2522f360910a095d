// Entry point of a DLL: builds its static objects when it is loaded, then hands over to DllMain.
#include <windows.h>

#include "static_initializers.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI DllStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) RunStaticInitializers();
  return DllMain(instance, reason, reserved);
}
