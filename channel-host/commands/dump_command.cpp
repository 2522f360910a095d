// `channel-host dump`: the channels of a channel file, and each block's tag, size and payload.
#include "channel-host/commands/dump_command.h"

#include <stdio.h>
#include <string.h>

#include "channel-host/cli/command_line.h"
#include "host/file_loader.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/channel_file/channel_file_format.h"
#include "veltrane/engine/guids.h"

namespace {

// Of each payload; a file may hold blocks of megabytes.
const unsigned long ShownPayloadBytes = 256;
const unsigned long BytesPerRow = 16;

struct DumpOptions {
  const char* path = nullptr;
  bool json = false;
};

// One block of a checked file.
struct Block {
  // `tag` and `payload` point into the file's bytes and are no copies, so a Block is good only as
  // long as those bytes are.
  const unsigned char* tag;
  unsigned long size;
  const unsigned char* payload;
};

// The blocks of one channel of a file the loader checked whole, walked with every size still
// held to the channel's end.
class ChannelBlocks {
 public:
  ChannelBlocks(const unsigned char* bytes, unsigned long start, unsigned long end)
      : bytes(bytes), at(start), end(end) {}
  // Gives the block at `at` and steps past it; false at the end or when a size does not fit, with
  // `*block` untouched.
  bool Next(Block* block) {
    // `at` never passes `end`, so the difference cannot wrap below zero.
    if (end - at < BlockHeaderSize) return false;
    const unsigned long size = ReadLittleEndian32(bytes + at + TagSize);
    // The size is compared with what is left, not added to `at`, as a huge size could wrap the
    // sum. With 20 bytes left after the header, a size of 20 passes and 21 ends the walk.
    if (size > end - at - BlockHeaderSize) return false;
    *block = Block{bytes + at, size, bytes + at + BlockHeaderSize};
    at += BlockHeaderSize + size;
    return true;
  }

 private:
  const unsigned char* bytes;
  unsigned long at;
  unsigned long end;
};

// A channel's place in the file: its GUID's offset and where its blocks start and end.
struct ChannelPlace {
  unsigned long guid;
  unsigned long blocks;
  unsigned long end;
};

// Finds the channel whose header starts at `at`, which must not lie past the end of the file, as
// the subtraction is unsigned. The `end` it gives is where the next channel starts.
bool NextChannel(const OzmFileLoader& loader, unsigned long at, ChannelPlace* place) {
  if (loader.ByteCount() - at < ChannelHeaderSize) return false;
  // The size of the channel's blocks follows the 16 bytes of its GUID.
  const unsigned long size = ReadLittleEndian32(loader.Bytes() + at + 16);
  if (size > loader.ByteCount() - at - ChannelHeaderSize) return false;
  *place = ChannelPlace{at, at + ChannelHeaderSize, at + ChannelHeaderSize + size};
  return true;
}

// The four bytes of a tag as text: printable ASCII, and \xNN for any other byte.
void TagText(const unsigned char* tag, char room[4 * 4 + 1]) {
  // At worst all four bytes are escaped: 4 * 4 characters and the NUL fill the room exactly. The
  // bytes 41 00 42 43 become A\x00BC.
  char* at = room;
  for (unsigned long i = 0; i < TagSize; ++i) {
    if (tag[i] >= 0x20 && tag[i] < 0x7f) {
      *at++ = static_cast<char>(tag[i]);
    } else {
      // The 5 is four characters and a NUL; the next byte's text, or the last NUL, overwrites that
      // NUL.
      FormatText(at, 5, "\\x%02x", tag[i]);
      at += 4;
    }
  }
  *at = '\0';
}

char PrintableOrDot(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '.';
}

// The channel's name, from the host's NAME block that starts its blocks: up to its NUL, as a
// module's text is shown. False when the channel does not start with one.
bool ChannelName(const unsigned char* bytes, const ChannelPlace& place, char* room, size_t size) {
  // A walk of its own, so the caller's walk still starts at the NAME block and lists it with the
  // others.
  ChannelBlocks blocks(bytes, place.blocks, place.end);
  Block first;
  if (!blocks.Next(&first) || memcmp(first.tag, "NAME", TagSize) != 0) return false;
  char raw[sizeof ShownText::text * 4];
  // One byte of `raw` is kept for the NUL; a longer name is cut.
  size_t length = first.size < sizeof raw - 1 ? first.size : sizeof raw - 1;
  // The payload need not hold a NUL, so the search stops at `length`; without one, the whole of
  // that length is the name.
  const void* nul = memchr(first.payload, '\0', length);
  if (nul) length = static_cast<size_t>(static_cast<const unsigned char*>(nul) - first.payload);
  memcpy(raw, first.payload, length);
  raw[length] = '\0';
  // The ShownText lasts only to the end of this statement, so its text is copied into `room`.
  FormatText(room, size, "%s", ShownText(raw).text);
  return true;
}

// Prints the tag and size once, then rows of hex with the same bytes as text beside them. A block
// of 20 bytes takes two rows, the second with 4 bytes and 12 blanks.
void PrintBlock(const Block& block) {
  char tag[4 * 4 + 1];
  TagText(block.tag, tag);
  const unsigned long shown = block.size < ShownPayloadBytes ? block.size : ShownPayloadBytes;
  printf("  %-4s %6lu  ", tag, block.size);
  if (shown == 0) printf("(empty)");
  for (unsigned long row = 0; row < shown; row += BytesPerRow) {
    // The later rows start with blanks as wide as the tag and size columns, which keeps the hex
    // under the first row's.
    if (row > 0) printf("\n  %-4s %6s  ", "", "");
    const unsigned long rowEnd = row + BytesPerRow < shown ? row + BytesPerRow : shown;
    for (unsigned long i = row; i < row + BytesPerRow; ++i) {
      if (i < rowEnd) {
        printf("%02x ", block.payload[i]);
      } else {
        // As wide as one byte in hex, so that the text column of a short last row stays in line.
        printf("   ");
      }
    }
    putchar(' ');
    for (unsigned long i = row; i < rowEnd; ++i) putchar(PrintableOrDot(block.payload[i]));
  }
  putchar('\n');
  // A block of 300 bytes shows 256 and then says "(44 more bytes)".
  if (shown < block.size) printf("  %-4s %6s  (%lu more bytes)\n", "", "", block.size - shown);
}

void PrintText(const OzmFileLoader& loader) {
  const int channels = loader.ChannelCount();
  printf("channel file, version %u, %lu bytes, %d channel%s\n", ChannelFileVersion,
         loader.ByteCount(), channels, channels == 1 ? "" : "s");
  ChannelPlace place;
  unsigned long at = FileHeaderSize;
  // The index and the offset step together, so that the GUID asked for by `c` and the blocks found
  // from `at` are of the same channel.
  for (int c = 0; c < channels && NextChannel(loader, at, &place); ++c, at = place.end) {
    char guid[GuidTextSize];
    FormatGuid(loader.ChannelTypeGuid(c), guid);
    char name[sizeof ShownText::text];
    if (ChannelName(loader.Bytes(), place, name, sizeof name)) {
      printf("channel %d: type %s, name \"%s\", %lu bytes of blocks\n", c, guid, name,
             place.end - place.blocks);
    } else {
      printf("channel %d: type %s, no NAME block first, %lu bytes of blocks\n", c, guid,
             place.end - place.blocks);
    }
    ChannelBlocks blocks(loader.Bytes(), place.blocks, place.end);
    Block block;
    while (blocks.Next(&block)) PrintBlock(block);
  }
}

// `first` is true for a channel's first block, which takes no comma before it.
void PrintJsonBlock(const Block& block, bool first) {
  char tag[4 * 4 + 1];
  TagText(block.tag, tag);
  const unsigned long shown = block.size < ShownPayloadBytes ? block.size : ShownPayloadBytes;
  printf("%s\n        {\"tag\": ", first ? "" : ",");
  PrintJsonText(tag);
  printf(", \"size\": %lu, \"hex\": \"", block.size);
  for (unsigned long i = 0; i < shown; ++i) printf("%02x", block.payload[i]);
  printf("\", \"text\": ");
  // Room for the most bytes shown and a NUL. A zero byte in the payload becomes '.', so it cannot
  // end the text early.
  char text[ShownPayloadBytes + 1];
  for (unsigned long i = 0; i < shown; ++i) text[i] = PrintableOrDot(block.payload[i]);
  text[shown] = '\0';
  PrintJsonText(text);
  // Written only when the payload was cut, so its presence tells a reader that "hex" and "text"
  // hold less than "size" bytes.
  if (shown < block.size) printf(", \"shown\": %lu", shown);
  putchar('}');
}

// Written piece by piece as the file is walked, with no tree in memory; a name or path goes
// through PrintJsonText, which also writes the quotes around it.
void PrintJson(const OzmFileLoader& loader, const char* path) {
  printf("{\"file\": ");
  PrintJsonText(path);
  printf(", \"size\": %lu, \"channels\": [", loader.ByteCount());
  ChannelPlace place;
  unsigned long at = FileHeaderSize;
  for (int c = 0; c < loader.ChannelCount() && NextChannel(loader, at, &place);
       ++c, at = place.end) {
    char guid[GuidTextSize];
    FormatGuid(loader.ChannelTypeGuid(c), guid);
    printf("%s\n    {\"type\": \"%s\", \"name\": ", c ? "," : "", guid);
    char name[sizeof ShownText::text];
    if (ChannelName(loader.Bytes(), place, name, sizeof name)) {
      PrintJsonText(name);
    } else {
      printf("null");
    }
    printf(", \"blocks\": [");
    ChannelBlocks blocks(loader.Bytes(), place.blocks, place.end);
    Block block;
    for (bool first = true; blocks.Next(&block); first = false) PrintJsonBlock(block, first);
    printf("]}");
  }
  printf("]}\n");
}

}  // namespace

int DumpCommand(int count, char** arguments) {
  DumpOptions options;
  for (int i = 0; i < count; ++i) {
    if (!strcmp(arguments[i], "--json")) {
      options.json = true;
    } else if (arguments[i][0] == '-' && arguments[i][1] != '\0') {
      // A lone "-" is not an option: it falls through and is taken as the file's path.
      return WrongUse("dump", "unknown option \"%s\"", arguments[i]);
    } else if (!options.path) {
      options.path = arguments[i];
    } else {
      return WrongUse("dump", "one file at a time: \"%s\" is one too many", arguments[i]);
    }
  }
  if (!options.path) return WrongUse("dump", "dump needs the channel file to read");
  OzmFileLoader loader;
  // The file is read before anything is printed, so a file that is refused leaves standard output
  // empty.
  if (!loader.ReadFile(options.path)) {
    fprintf(stderr, "channel-host: %s\n", loader.Error());
    return ExitWrongUse;
  }
  if (options.json) {
    PrintJson(loader, options.path);
  } else {
    PrintText(loader);
  }
  return 0;
}
