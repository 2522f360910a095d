#pragma once

// Runs the constructors of the binary's static objects, in the order the linker laid them out.
void RunStaticInitializers();

// In a DLL: what runs, when it is unloaded, the destructors its static objects registered, the
// last registered first; null while none has registered one.
extern void (*runStaticDestructors)();
