// Reads a channel file, checked as a whole before any channel sees it.
#pragma once

#include "host/export.h"
#include "host/guid.h"

struct LoaderState;

class HOST_INTERFACE_CLASS OzmFileLoader {
 public:
  // Channel side, inside LoadChannel. GotoTag makes the current channel's block with this tag
  // the found block, wherever it stands; `option` is 0. A miss leaves the found block as it was.
  HOST_INTERFACE bool GotoTag(char* const tag, int option);
  // Copies the found block's first payload byte, and never more: callers pass no room, and every
  // block a channel reads this way holds one byte. An empty payload copies nothing.
  HOST_INTERFACE void CopyTagDataToPointer(void* destination);

  // The stand-in's own, for host programs and tests, never for channel modules.
  VELTRANE_API OzmFileLoader();
  VELTRANE_API ~OzmFileLoader();
  OzmFileLoader(const OzmFileLoader&) = delete;
  OzmFileLoader& operator=(const OzmFileLoader&) = delete;

  // Reads and checks the whole file, when it is a regular file of at most 64 MiB whose header
  // is a channel file's (see InputFile); false with Error() naming the file and what is wrong.
  VELTRANE_API bool ReadFile(const char* path);
  // The same over bytes already in memory; `sourceName` stands for the file in errors.
  VELTRANE_API bool ReadBytes(const unsigned char* bytes, unsigned long size,
                              const char* sourceName);
  VELTRANE_API int ChannelCount() const;
  VELTRANE_API GUID ChannelTypeGuid(int channel) const;
  // Makes a channel the current one for GotoTag; false when there is no such channel.
  VELTRANE_API bool SelectChannel(int channel);
  // Size-aware reading of the found block, for the host's own multi-byte blocks.
  VELTRANE_API bool HasFoundBlock() const;
  VELTRANE_API unsigned long FoundBlockSize() const;
  VELTRANE_API unsigned long CopyFoundBlock(void* destination, unsigned long room);
  VELTRANE_API const char* Error() const;
  // The file as read and checked whole, for host programs that show it.
  VELTRANE_API const unsigned char* Bytes() const;
  VELTRANE_API unsigned long ByteCount() const;

 private:
  LoaderState* state;
};
