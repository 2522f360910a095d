// The PNG writer where libpng is at hand: 8-bit RGB rows, compressed.
#include <png.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "channel-host/commands/png_writer.h"

namespace {
// libpng hands over the encoded bytes in pieces, and each goes at the end of the vector that
// EncodePng registered as the io pointer.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  file->insert(file->end(), data, data + length);
}
// Given because libpng, for a null flush function, would use its default, which treats the io
// pointer as a FILE.
void NoFlush(png_structp) {}
}  // namespace

unsigned char* EncodePng(int width, int height, const unsigned* pixels, size_t* size) {
  std::vector<unsigned char> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null `png` leaves `info` null, so setjmp is not reached without a struct; later libpng
  // errors jump back here and return null.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return nullptr;
  }
  png_set_write_fn(png, &file, Append, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned pixel = pixels[static_cast<size_t>(y) * width + x];
      // The casts keep the low byte: 0x00112233 gives 0x11, 0x22, 0x33.
      row[x * 3 + 0] = static_cast<png_byte>(pixel >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(pixel);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Copied because the caller releases the result with free(), which cannot take a vector's
  // storage.
  unsigned char* bytes = static_cast<unsigned char*>(malloc(file.size()));
  if (!bytes) return nullptr;
  memcpy(bytes, file.data(), file.size());
  *size = file.size();
  return bytes;
}
