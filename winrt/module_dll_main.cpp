// The DllMain of a module that has none of its own: there is no start-up or shut-down work, and
// it declines thread notifications. A module that defines DllMain links its own instead.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
