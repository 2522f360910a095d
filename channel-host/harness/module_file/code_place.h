// Where an address of code lies, as a crash or a heap fault names it: " (module.so+0x1139)" for
// an address in a loaded image, so that it maps to the image's symbols; "" elsewhere. A name
// that cannot be had, or has no room, is said in words, never cut.
#pragma once

#include <stddef.h>

void DescribeCodePlace(const void* address, char* room, size_t size);

// At a heap fault found in a call of the heap, given the address that call returns to: the
// address in the module's code that led there, past the C and C++ runtimes that called the heap
// for it (natively operator delete, say); null when the stack shows none (a call the module's
// code ended in, as a deleting destructor's call of operator delete may be).
const void* ModuleCaller(const void* caller);

// At a fault at `instruction`, with the stack pointer there: the address in the module's code
// that made the access, past the C runtime that made it for the module (a memcpy it called);
// `instruction` itself when none is found.
const void* ModuleCodeAtFault(const void* instruction, const void* stack);
