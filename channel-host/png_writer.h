// Writes an image of 0x00RRGGBB pixels, row by row, as an 8-bit RGB PNG file.
#pragma once

#include <stddef.h>

// False, with the reason in `error`, when the file cannot be written.
bool WritePng(const char* path, int width, int height, const unsigned* pixels, char* error,
              size_t errorSize);
