// What the module loader looks at before it hands a file to the platform's loader, which maps
// the file and trusts its headers: the file must be a regular one (a FIFO would make it wait,
// a device would be read for ever), and hold every table and segment its headers say it has,
// since touching a mapped page past the file's end kills the process.
#pragma once

#include <stddef.h>

// False, with a one-line reason (without the path) in `reason`, when the file is not one to give
// the platform's loader. A module of the other platform (a DLL natively, a shared object on
// Windows) is refused with where it can be checked; a file that is neither ELF nor PE is left
// to the platform's loader to refuse in its own words.
bool ModuleFileFitsItsHeaders(const char* path, char* reason, size_t reasonSize);
