// Writes an image of 0x00RRGGBB pixels, row by row, as an 8-bit RGB PNG file.
#pragma once

#include <stddef.h>

// The PNG file's bytes, to be freed with free(), or null when there is no memory for them.
unsigned char* EncodePng(int width, int height, const unsigned* pixels, size_t* size);

// Saves the picture as the host saves every file (ReplaceFileContents). False, with the reason
// in `error`, when it was not saved.
bool WritePng(const char* path, int width, int height, const unsigned* pixels, char* error,
              size_t errorSize);
