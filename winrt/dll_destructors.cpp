// The destructors of a DLL's static objects: the compiler registers each through atexit, which
// in a DLL must run them when the DLL is unloaded, not when the process ends (the DLL's code is
// gone by then). In a file of its own, where the C runtime's headers declare nothing as imported
// (msvcrt.dll's atexit is the process's), linked only into a DLL that registers a destructor.
#define _ACRTIMP
#include <stdlib.h>

#include "winrt/static_initializers.h"

namespace {

typedef void(__cdecl* Destructor)();

Destructor* destructors;
size_t destructorCount;
size_t destructorRoom;

void RunDestructors() {
  while (destructorCount > 0) destructors[--destructorCount]();
  free(destructors);
  destructors = nullptr;
  destructorRoom = 0;
}

}  // namespace

extern "C" int __cdecl atexit(Destructor destructor) {
  if (destructorCount == destructorRoom) {
    const size_t room = destructorRoom ? 2 * destructorRoom : 16;
    Destructor* grown = static_cast<Destructor*>(realloc(destructors, sizeof *grown * room));
    if (!grown) return -1;
    destructors = grown;
    destructorRoom = room;
  }
  destructors[destructorCount++] = destructor;
  runStaticDestructors = RunDestructors;
  return 0;
}
