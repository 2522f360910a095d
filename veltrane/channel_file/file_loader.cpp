// The stand-in host library's channel file reader: the file checked whole, then blocks by tag.
#include "host/file_loader.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/channel_file/channel_file_format.h"
#include "veltrane/journal/journal.h"

// What the loader holds of one file. It owns `bytes` and `channelOffsets`, which Reset frees.
// `channelCount` stays 0 until CheckFile has passed the whole file, and ChannelTypeGuid and
// SelectChannel test against it, so a refused file offers no channels.
struct LoaderState {
  unsigned char* bytes;
  unsigned long size;
  char source[MessageRoom];
  // Offsets of each channel's GUID; every channel was checked whole when the file was read.
  unsigned long* channelOffsets;
  int channelCount;
  int currentChannel;  // -1 before SelectChannel
  // Set by GotoTag, cleared by SelectChannel and Reset; the two fields below count only while it
  // is true.
  bool found;
  unsigned long foundOffset;  // of the found block's payload
  unsigned long foundSize;
  char error[MessageRoom];
};

namespace {

// Runs before each read and in the destructor, so a read that fails still drops the file loaded
// before. `source` is left alone because both reads overwrite it at once.
void Reset(LoaderState* state) {
  free(state->bytes);
  free(state->channelOffsets);
  state->bytes = nullptr;
  state->size = 0;
  state->channelOffsets = nullptr;
  state->channelCount = 0;
  state->currentChannel = -1;
  state->found = false;
  state->error[0] = '\0';
}

bool Reject(LoaderState* state, unsigned long offset, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// Returns false in every case, so that a check can report and fail in one return statement. The
// reason is formatted by itself first, then put after the source's name and the offset of the
// offending bytes.
bool Reject(LoaderState* state, unsigned long offset, const char* format, ...) {
  char reason[384];
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(reason, sizeof reason, format, arguments);
  va_end(arguments);
  FormatText(state->error, sizeof state->error, "%s: byte %lu: %s", state->source, offset, reason);
  return false;
}

// `room` must hold TagSize + 1 characters. A damaged file can have any bytes here, so those
// outside printable ASCII become '?': the bytes 'A', 0, 'B', 10 give "A?B?".
void TagText(const unsigned char* tag, char* room) {
  for (unsigned long i = 0; i < TagSize; ++i) {
    room[i] = tag[i] >= 0x20 && tag[i] < 0x7f ? static_cast<char>(tag[i]) : '?';
  }
  room[TagSize] = '\0';
}

// Checks one channel's header and every block in it; returns the offset after the channel.
bool CheckChannel(LoaderState* state, int channel, unsigned long offset, unsigned long* next) {
  // This cannot wrap: the first offset is 12, in a file CheckHeader found at least that long, and
  // each later one is an end already shown to lie within the file.
  const unsigned long left = state->size - offset;
  if (left < ChannelHeaderSize) {
    return Reject(state, offset,
                  "channel %d is cut short: its header needs %lu bytes, %lu are left", channel,
                  ChannelHeaderSize, left);
  }
  const unsigned long blocksSize = ReadLittleEndian32(state->bytes + offset + 16);
  // Compared with the room left instead of added to the offset, so that a huge declared size
  // cannot wrap past the test. In a 50-byte file with a channel at 12, 38 bytes are left and the
  // blocks may take 18.
  if (blocksSize > left - ChannelHeaderSize) {
    return Reject(state, offset + 16,
                  "channel %d declares %lu bytes of blocks, but only %lu are left in the file",
                  channel, blocksSize, left - ChannelHeaderSize);
  }
  const unsigned long end = offset + ChannelHeaderSize + blocksSize;
  unsigned long block = offset + ChannelHeaderSize;
  // The checks keep `block` from passing `end`, and even an empty payload moves it on by 8, so the
  // loop stops exactly at `end`. GotoTag walks the blocks again without these checks and relies on
  // them.
  while (block < end) {
    if (end - block < BlockHeaderSize) {
      return Reject(state, block, "a block header needs %lu bytes, channel %d has %lu left",
                    BlockHeaderSize, channel, end - block);
    }
    const unsigned long payload = ReadLittleEndian32(state->bytes + block + TagSize);
    // With `end` at 50 and a block at 32, a payload of 10 passes and brings `block` to 50; one of
    // 11 is refused.
    if (payload > end - block - BlockHeaderSize) {
      char tag[TagSize + 1];
      TagText(state->bytes + block, tag);
      return Reject(state, block + TagSize,
                    "block \"%s\" declares %lu payload bytes, but channel %d has %lu left", tag,
                    payload, channel, end - block - BlockHeaderSize);
    }
    block += BlockHeaderSize + payload;
  }
  *next = end;
  return true;
}

// The header of a file of `size` bytes, which begins at `header` when the file is that long.
bool CheckHeader(LoaderState* state, const unsigned char* header, unsigned long size) {
  // Must come first: the tests below read 12 bytes of `header`, and ReadFile fills fewer when the
  // file is shorter.
  if (size < FileHeaderSize) {
    return Reject(state, 0, "the file header needs %lu bytes, the file has %lu", FileHeaderSize,
                  size);
  }
  if (memcmp(header, ChannelFileMagic, sizeof ChannelFileMagic) != 0) {
    return Reject(state, 0, "this is not a channel file (no \"VCHF\" magic)");
  }
  const unsigned version = ReadLittleEndian32(header + 4);
  if (version != ChannelFileVersion) {
    return Reject(state, 4, "version %u is not supported (this host reads version %u)", version,
                  ChannelFileVersion);
  }
  return true;
}

bool CheckFile(LoaderState* state) {
  if (!CheckHeader(state, state->bytes, state->size)) return false;
  const unsigned long count = ReadLittleEndian32(state->bytes + 8);
  // Bounds the count before memory is asked for it. Dividing avoids a product that could overflow:
  // a 100-byte file has 88 bytes after the header, room for at most 4 channels of 20 bytes.
  if (count > (state->size - FileHeaderSize) / ChannelHeaderSize) {
    return Reject(state, 8, "%lu channels cannot fit in the %lu bytes that follow the header",
                  count, state->size - FileHeaderSize);
  }
  // At least one element, since calloc may answer a request for none with null, which would pass
  // for a lack of memory.
  state->channelOffsets =
      static_cast<unsigned long*>(calloc(count ? count : 1, sizeof(unsigned long)));
  if (!state->channelOffsets) return Reject(state, 8, "no memory for %lu channels", count);
  unsigned long offset = FileHeaderSize;
  for (unsigned long channel = 0; channel < count; ++channel) {
    state->channelOffsets[channel] = offset;
    if (!CheckChannel(state, static_cast<int>(channel), offset, &offset)) return false;
  }
  if (offset != state->size) {
    return Reject(state, offset, "%lu bytes follow the last channel", state->size - offset);
  }
  // Set last, once every offset in the table is known to be good.
  state->channelCount = static_cast<int>(count);
  return true;
}

// Makes `bytes`, which the loader now owns, the loaded file once it checks out; state->source
// names it.
bool TakeBytes(LoaderState* state, unsigned char* bytes, unsigned long size) {
  // Stored before the check, which reads them from the state. When the check fails only the
  // offsets are freed here: `bytes` stays, still returned by Bytes(), until the next Reset.
  state->bytes = bytes;
  state->size = size;
  if (CheckFile(state)) return true;
  free(state->channelOffsets);
  state->channelOffsets = nullptr;
  return false;
}

}  // namespace

// The zeroed memory matters: Reset frees both pointers, and they must be null if nothing was ever
// read.
OzmFileLoader::OzmFileLoader() : state(static_cast<LoaderState*>(calloc(1, sizeof(LoaderState)))) {
  if (!state) abort();
  state->currentChannel = -1;
}

OzmFileLoader::~OzmFileLoader() {
  Reset(state);
  free(state);
}

bool OzmFileLoader::ReadBytes(const unsigned char* bytes, unsigned long size,
                              const char* sourceName) {
  // Frees the previous file's bytes before the copy is made, so `bytes` must not point into what
  // this loader's Bytes() returned.
  Reset(state);
  FormatText(state->source, sizeof state->source, "%s", ShownText(sourceName).text);
  // One byte for an empty input, as malloc(0) may return null; CheckHeader then refuses it for its
  // size.
  unsigned char* copy = static_cast<unsigned char*>(malloc(size ? size : 1));
  if (!copy) return Reject(state, 0, "no memory for %lu bytes", size);
  if (size) memcpy(copy, bytes, size);
  return TakeBytes(state, copy, size);
}

bool OzmFileLoader::ReadFile(const char* path) {
  Reset(state);
  FormatText(state->source, sizeof state->source, "%s", ShownPath(path).text);
  InputFile file;
  if (!file.Open(path, ChannelFileSizeLimit, state->error, sizeof state->error)) return false;
  // The header first: a file that is no channel file is refused before the rest is read.
  const unsigned long size = file.Size();
  unsigned char header[FileHeaderSize];
  const unsigned long headerSize = size < FileHeaderSize ? size : FileHeaderSize;
  if (!file.Read(header, headerSize)) return Reject(state, 0, "cannot read the file's header");
  if (!CheckHeader(state, header, size)) return false;
  // `size` is at least FileHeaderSize here, since CheckHeader passed, so the copy below fits and
  // the subtraction after it cannot wrap.
  unsigned char* bytes = static_cast<unsigned char*>(malloc(size));
  if (!bytes) return Reject(state, 0, "no memory for its %lu bytes", size);
  memcpy(bytes, header, FileHeaderSize);
  // The second read goes on after the header. Until TakeBytes is called the buffer belongs to this
  // function, which must free it on failure.
  if (!file.Read(bytes + FileHeaderSize, size - FileHeaderSize)) {
    free(bytes);
    return Reject(state, FileHeaderSize, "cannot read the %lu bytes it had when opened", size);
  }
  return TakeBytes(state, bytes, size);
}

const unsigned char* OzmFileLoader::Bytes() const {
  return state->bytes;
}

unsigned long OzmFileLoader::ByteCount() const {
  return state->size;
}

int OzmFileLoader::ChannelCount() const {
  return state->channelCount;
}

// An index out of range gives ZeroGuid. The integer fields are put together from little-endian
// bytes, so 34 12 (hex) at offset 4 makes Data2 0x1234; Data4 is a plain byte array and is copied
// as it stands.
GUID OzmFileLoader::ChannelTypeGuid(int channel) const {
  GUID guid = ZeroGuid;
  if (channel < 0 || channel >= state->channelCount) return guid;
  const unsigned char* bytes = state->bytes + state->channelOffsets[channel];
  guid.Data1 = ReadLittleEndian32(bytes);
  guid.Data2 = static_cast<unsigned short>(bytes[4] | bytes[5] << 8);
  guid.Data3 = static_cast<unsigned short>(bytes[6] | bytes[7] << 8);
  memcpy(guid.Data4, bytes + 8, sizeof guid.Data4);
  return guid;
}

bool OzmFileLoader::SelectChannel(int channel) {
  state->found = false;
  if (channel < 0 || channel >= state->channelCount) return false;
  state->currentChannel = channel;
  return true;
}

// Searches the selected channel from its first block each time, so of several blocks with one tag
// it finds the first. A miss leaves the block found earlier in place; the return value tells the
// two apart. Hits and misses are both journaled.
bool OzmFileLoader::GotoTag(char* const tag, int option) {
  bool found = false;
  if (state->currentChannel >= 0 && strlen(tag) == TagSize) {
    const unsigned long start = state->channelOffsets[state->currentChannel];
    const unsigned long end =
        start + ChannelHeaderSize + ReadLittleEndian32(state->bytes + start + 16);
    for (unsigned long block = start + ChannelHeaderSize; block < end && !found;) {
      const unsigned long payload = ReadLittleEndian32(state->bytes + block + TagSize);
      if (memcmp(state->bytes + block, tag, TagSize) == 0) {
        found = true;
        state->found = true;
        state->foundOffset = block + BlockHeaderSize;
        state->foundSize = payload;
      }
      block += BlockHeaderSize + payload;
    }
  }
  if (JournalRecord* record = JournalNew(JournaledCall::GotoTag)) {
    JournalCopyText(record->tag.tag, sizeof record->tag.tag, tag);
    record->tag.option = option;
    record->tag.found = found;
  }
  return found;
}

// Writes just the first byte of the found block, however long the payload is, and nothing when no
// block is found or it is empty. CopyFoundBlock gives the whole payload.
void OzmFileLoader::CopyTagDataToPointer(void* destination) {
  const bool copied = state->found && state->foundSize > 0;
  const unsigned char byte = copied ? state->bytes[state->foundOffset] : 0;
  if (copied) *static_cast<unsigned char*>(destination) = byte;
  if (JournalRecord* record = JournalNew(JournaledCall::CopyTagDataToPointer)) {
    record->copy.copied = copied;
    record->copy.blockFound = state->found;
    record->copy.byte = byte;
  }
}

bool OzmFileLoader::HasFoundBlock() const {
  return state->found;
}
unsigned long OzmFileLoader::FoundBlockSize() const {
  return state->found ? state->foundSize : 0;
}

// Copies no more than `room` bytes and returns how many; compare with FoundBlockSize to learn
// whether the payload was cut.
unsigned long OzmFileLoader::CopyFoundBlock(void* destination, unsigned long room) {
  if (!state->found) return 0;
  const unsigned long size = state->foundSize < room ? state->foundSize : room;
  memcpy(destination, state->bytes + state->foundOffset, size);
  return size;
}

const char* OzmFileLoader::Error() const {
  return state->error;
}
