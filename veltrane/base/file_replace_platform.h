// Each system's half of file_replace.h (file_replace_posix.cpp, file_replace_windows.cpp).
#pragma once

#include <stddef.h>

// What a save to `path`, which is not empty, does: checks the target and, with `bytes`, replaces
// it as ReplaceFileContents says; with null `bytes`, only checks that it could be saved now,
// leaving nothing behind.
bool SaveOrCheck(const char* path, const void* bytes, size_t size, char* error, size_t errorSize);
