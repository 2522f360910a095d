// The stand-in host library's channel file writer: each channel's type GUID, then its blocks.
#include "host/file_saver.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "veltrane/base/file_replace.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/channel_file/channel_file_format.h"
#include "veltrane/journal/journal.h"

// The file is built whole in `bytes`, which the saver owns, and reaches the disk only in
// WriteFile. Calls must come in order: BeginChannel, then for each block SaveTag, SaveBlockSize
// and SaveDataToFile. `inChannel`, `inBlock` and `sizeGiven` track that order.
struct SaverState {
  unsigned char* bytes;
  unsigned long size;
  unsigned long capacity;
  unsigned channelCount;
  bool inChannel;
  unsigned long channelStart;  // offset of the channel's blocks-size field
  // The open block: its tag, the size it declared, and the payload written so far.
  bool inBlock;
  bool sizeGiven;
  char tag[5];
  unsigned long declaredSize;
  unsigned long writtenSize;
  // Once set it is not cleared, and WriteFile then refuses to write.
  bool failed;
  char error[MessageRoom];
};

namespace {

void Fail(SaverState* state, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void Fail(SaverState* state, const char* format, ...) {
  if (state->failed) return;  // the first fault explains the rest
  state->failed = true;
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(state->error, sizeof state->error, format, arguments);
  va_end(arguments);
}

// Grows the buffer by doubling from 256: with 250 bytes held, 10 more need 260, so the capacity
// becomes 512. The buffer may move, so places in it are kept as offsets, not pointers.
bool Append(SaverState* state, const void* data, unsigned long size) {
  if (state->size + size > state->capacity) {
    unsigned long capacity = state->capacity ? state->capacity : 256;
    while (capacity < state->size + size) capacity *= 2;
    // Kept apart from `state->bytes`, because realloc leaves the old block allocated when it fails
    // and the destructor must still free it.
    unsigned char* grown = static_cast<unsigned char*>(realloc(state->bytes, capacity));
    if (!grown) {
      Fail(state, "no memory to save block \"%s\" (%lu bytes, %lu saved)", state->tag, size,
           state->size);
      return false;
    }
    state->bytes = grown;
    state->capacity = capacity;
  }
  memcpy(state->bytes + state->size, data, size);
  state->size += size;
  return true;
}

bool AppendLittleEndian32(SaverState* state, unsigned value) {
  unsigned char bytes[4];
  WriteLittleEndian32(bytes, value);
  return Append(state, bytes, sizeof bytes);
}

// A block is whole once its payload has the size it declared.
void CloseBlock(SaverState* state) {
  // Called by SaveTag and EndChannel, as nothing else marks the end of a block; without an open
  // block it does nothing.
  if (!state->inBlock) return;
  state->inBlock = false;
  if (!state->sizeGiven) {
    Fail(state, "block \"%s\" was given no size", state->tag);
  } else if (state->writtenSize != state->declaredSize) {
    Fail(state, "block \"%s\" declared %lu payload bytes but %lu were saved", state->tag,
         state->declaredSize, state->writtenSize);
  }
}

}  // namespace

OzmFileSaver::OzmFileSaver() : state(static_cast<SaverState*>(calloc(1, sizeof(SaverState)))) {
  // The host cannot save without memory for the header.
  if (!state || !Append(state, ChannelFileMagic, sizeof ChannelFileMagic) ||
      !AppendLittleEndian32(state, ChannelFileVersion) ||
      !AppendLittleEndian32(state, 0)) {  // the channel count, kept up to date by BeginChannel
    abort();
  }
}

OzmFileSaver::~OzmFileSaver() {
  free(state->bytes);
  free(state);
}

int OzmFileSaver::SaveTag(const char* tag) {
  // Done before the new tag is looked at, since messages about the previous block need its name,
  // which is overwritten below.
  CloseBlock(state);
  int result = -1;
  if (!state->inChannel) {
    Fail(state, "block \"%s\" was saved outside a channel", tag);
  } else if (strlen(tag) != TagSize) {
    Fail(state, "tag \"%s\" is not four characters long", tag);
  } else if (Append(state, tag, TagSize)) {
    // The extra byte is the NUL; the length was checked above.
    memcpy(state->tag, tag, TagSize + 1);
    state->inBlock = true;
    state->sizeGiven = false;
    state->declaredSize = 0;
    state->writtenSize = 0;
    result = static_cast<int>(TagSize);
  }
  if (JournalRecord* record = JournalNew(JournaledCall::SaveTag)) {
    JournalCopyText(record->tag.tag, sizeof record->tag.tag, tag);
    record->tag.result = result;
  }
  return result;
}

int OzmFileSaver::SaveBlockSize(unsigned long size) {
  int result = -1;
  // `sizeGiven` also refuses a second size for the same block, which would land in its payload.
  if (!state->inBlock || state->sizeGiven) {
    Fail(state, "a block size (%lu) was saved without a tag before it", size);
  } else if (size > 0xffffffffUL) {
    // The file's size field has 32 bits; this matters where unsigned long is wider, as the cast
    // below would drop the upper bits.
    Fail(state, "block \"%s\" is too large (%lu bytes)", state->tag, size);
  } else if (AppendLittleEndian32(state, static_cast<unsigned>(size))) {
    state->sizeGiven = true;
    state->declaredSize = size;
    result = 4;
  }
  if (JournalRecord* record = JournalNew(JournaledCall::SaveBlockSize)) {
    record->data.size = size;
    record->data.result = result;
  }
  return result;
}

int OzmFileSaver::SaveDataToFile(const void* data, unsigned long size) {
  int result = -1;
  if (!state->inBlock || !state->sizeGiven) {
    Fail(state, "payload for block \"%s\" was saved before its size",
         state->inBlock ? state->tag : "");
  } else if (size > state->declaredSize - state->writtenSize) {
    Fail(state, "block \"%s\" declared %lu payload bytes but more (%lu) were saved", state->tag,
         state->declaredSize, state->writtenSize + size);
  } else if (Append(state, data, size)) {
    state->writtenSize += size;
    result = static_cast<int>(size);
  }
  if (JournalRecord* record = JournalNew(JournaledCall::SaveDataToFile)) {
    record->data.size = size;
    record->data.result = result;
    // The journal keeps only the first bytes, as many as its record has room for.
    const unsigned long kept = size < sizeof record->data.first ? size : sizeof record->data.first;
    if (kept) memcpy(record->data.first, data, kept);
  }
  return result;
}

void OzmFileSaver::BeginChannel(GUID typeGuid) {
  // Closes a channel left open, so that its size is patched before the next one starts.
  EndChannel();
  unsigned char guidBytes[sizeof(GUID)];
  WriteLittleEndian32(guidBytes, static_cast<unsigned>(typeGuid.Data1));
  guidBytes[4] = static_cast<unsigned char>(typeGuid.Data2);
  guidBytes[5] = static_cast<unsigned char>(typeGuid.Data2 >> 8);
  guidBytes[6] = static_cast<unsigned char>(typeGuid.Data3);
  guidBytes[7] = static_cast<unsigned char>(typeGuid.Data3 >> 8);
  memcpy(guidBytes + 8, typeGuid.Data4, sizeof typeGuid.Data4);
  Append(state, guidBytes, sizeof guidBytes);
  state->channelStart = state->size;
  AppendLittleEndian32(state, 0);  // patched by EndChannel
  state->inChannel = true;
  // The count lies at offset 8, after the magic and the version.
  WriteLittleEndian32(state->bytes + 8, ++state->channelCount);
}

void OzmFileSaver::EndChannel() {
  if (!state->inChannel) return;
  CloseBlock(state);
  state->inChannel = false;
  // Tested after CloseBlock, which may itself report a fault.
  if (state->failed) return;
  // The 4 is the size field itself. For a first channel with one 10-byte payload, the field is at
  // 28 and the data ends at 50, so the blocks take 18 bytes.
  const unsigned long blocksSize = state->size - state->channelStart - 4;
  WriteLittleEndian32(state->bytes + state->channelStart, static_cast<unsigned>(blocksSize));
}

const unsigned char* OzmFileSaver::Bytes() const {
  return state->bytes;
}
unsigned long OzmFileSaver::ByteCount() const {
  return state->size;
}

bool OzmFileSaver::WriteFile(const char* path) {
  // Ends the last channel, so the caller need not. A failed replacement returns false without
  // setting `failed`, so Failed() does not tell of it.
  EndChannel();
  if (state->failed) return false;
  return ReplaceFileContents(path, state->bytes, state->size, state->error, sizeof state->error);
}

bool OzmFileSaver::Failed() const {
  return state->failed;
}
const char* OzmFileSaver::Error() const {
  return state->error;
}
