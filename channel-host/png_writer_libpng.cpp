#include <png.h>
#include <stdio.h>
#include <string.h>

#include <cerrno>
#include <vector>

#include "png_writer.h"

bool WritePng(const char* path, int width, int height, const unsigned* pixels, char* error,
              size_t errorSize) {
  FILE* file = fopen(path, "wb");
  if (!file) {
    snprintf(error, errorSize, "%s: cannot create it: %s", path, strerror(errno));
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(file);
    snprintf(error, errorSize, "%s: cannot write the image", path);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned pixel = pixels[static_cast<size_t>(y) * width + x];
      row[x * 3 + 0] = static_cast<png_byte>(pixel >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(pixel);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (fclose(file) != 0) {
    snprintf(error, errorSize, "%s: cannot finish writing it: %s", path, strerror(errno));
    return false;
  }
  return true;
}
