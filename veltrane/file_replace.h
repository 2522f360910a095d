// Puts a finished file in place of another in one step, so a reader sees the old file or the new
// one, never a part of either.
#pragma once

#include <stddef.h>

// False, with the reason in `error`, when `replacement` could not take the place of `target`.
bool MoveFileIntoPlace(const char* replacement, const char* target, char* error, size_t errorSize);
