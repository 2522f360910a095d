// The PNG writer for targets without a PNG library: image data in stored (uncompressed) deflate
// blocks, which every PNG reader accepts.
#include <stdlib.h>
#include <string.h>

#include "channel-host/commands/png_writer.h"

namespace {

const unsigned long StoredBlockLimit = 65535;

unsigned long crcTable[256];

void MakeCrcTable() {
  for (unsigned long n = 0; n < 256; ++n) {
    unsigned long c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320UL ^ (c >> 1) : c >> 1;
    crcTable[n] = c;
  }
}

unsigned long Crc(unsigned long crc, const unsigned char* bytes, unsigned long size) {
  crc ^= 0xffffffffUL;
  for (unsigned long i = 0; i < size; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffUL;
}

void PutBigEndian32(unsigned char* bytes, unsigned long value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// A chunk whose data already stands at `chunk + 8`: its length and type before the data, its
// CRC after. Returns the chunk's whole size.
unsigned long FinishChunk(unsigned char* chunk, const char* type, unsigned long size) {
  PutBigEndian32(chunk, size);
  memcpy(chunk + 4, type, 4);
  PutBigEndian32(chunk + 8 + size, Crc(0, chunk + 4, 4 + size));
  return 12 + size;
}

// The zlib stream of `raw` in stored blocks, into `out`, which has room for it; returns its size.
unsigned long StoredZlib(const unsigned char* raw, unsigned long size, unsigned char* out) {
  unsigned long used = 0;
  out[used++] = 0x78;  // deflate, 32K window
  out[used++] = 0x01;
  unsigned long a = 1, b = 0;
  for (unsigned long i = 0; i < size; ++i) {
    a = (a + raw[i]) % 65521;
    b = (b + a) % 65521;
  }
  unsigned long offset = 0;
  do {
    const unsigned long length =
        size - offset < StoredBlockLimit ? size - offset : StoredBlockLimit;
    out[used++] = offset + length == size ? 1 : 0;  // last block?
    out[used++] = static_cast<unsigned char>(length);
    out[used++] = static_cast<unsigned char>(length >> 8);
    out[used++] = static_cast<unsigned char>(~length);
    out[used++] = static_cast<unsigned char>(~length >> 8);
    memcpy(out + used, raw + offset, length);
    used += length;
    offset += length;
  } while (offset < size);
  PutBigEndian32(out + used, (b << 16) | a);
  return used + 4;
}

}  // namespace

unsigned char* EncodePng(int width, int height, const unsigned* pixels, size_t* size) {
  MakeCrcTable();
  const unsigned long rowSize = 1 + 3 * static_cast<unsigned long>(width);  // filter byte, RGB
  const unsigned long rawSize = rowSize * static_cast<unsigned long>(height);
  const unsigned long blocks = rawSize / StoredBlockLimit + 1;
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const unsigned long headerChunk = 12 + 13;
  const unsigned long largest =
      sizeof signature + headerChunk + 12 + (rawSize + 5 * blocks + 6) + 12;
  unsigned char* raw = static_cast<unsigned char*>(malloc(rawSize));
  unsigned char* file = static_cast<unsigned char*>(malloc(largest));
  if (!raw || !file) {
    free(raw);
    free(file);
    return nullptr;
  }
  for (int y = 0; y < height; ++y) {
    unsigned char* row = raw + y * rowSize;
    row[0] = 0;  // no filter
    for (int x = 0; x < width; ++x) {
      const unsigned pixel = pixels[y * width + x];
      row[1 + 3 * x] = static_cast<unsigned char>(pixel >> 16);
      row[2 + 3 * x] = static_cast<unsigned char>(pixel >> 8);
      row[3 + 3 * x] = static_cast<unsigned char>(pixel);
    }
  }
  unsigned long used = sizeof signature;
  memcpy(file, signature, sizeof signature);
  unsigned char* header = file + used + 8;
  PutBigEndian32(header, static_cast<unsigned long>(width));
  PutBigEndian32(header + 4, static_cast<unsigned long>(height));
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  header[10] = header[11] = header[12] = 0;
  used += FinishChunk(file + used, "IHDR", 13);
  used += FinishChunk(file + used, "IDAT", StoredZlib(raw, rawSize, file + used + 8));
  used += FinishChunk(file + used, "IEND", 0);
  free(raw);
  *size = used;
  return file;
}
