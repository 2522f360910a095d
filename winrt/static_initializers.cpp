// Runs a binary's static constructors, in the order the linker laid them out.
#include "winrt/static_initializers.h"

typedef void(__cdecl* Initializer)();

// The compiler puts a pointer to each binary's static constructors in .CRT$XCU; the linker
// orders .CRT$XC* sections by name, so these two bracket them.
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XCA")) const Initializer initializersBegin = nullptr;
__declspec(allocate(".CRT$XCZ")) const Initializer initializersEnd = nullptr;

void RunStaticInitializers() {
  for (const Initializer* initializer = &initializersBegin + 1; initializer < &initializersEnd;
       ++initializer) {
    if (*initializer) (*initializer)();
  }
}
