// Reads a channel file, checked as a whole before any channel sees it.
#pragma once

#include "export.h"
#include "guid.h"

struct LoaderState;

class VELTRANE_API OzmFileLoader {
 public:
  // Channel side, inside LoadChannel. GotoTag makes the current channel's block with this tag
  // the found block, wherever it stands; `option` is 0. A miss leaves the found block as it was.
  bool GotoTag(char* const tag, int option);
  // Copies the found block's first payload byte, and never more: callers pass no room, and every
  // block a channel reads this way holds one byte. An empty payload copies nothing.
  void CopyTagDataToPointer(void* destination);

  // Host side.
  OzmFileLoader();
  ~OzmFileLoader();
  OzmFileLoader(const OzmFileLoader&) = delete;
  OzmFileLoader& operator=(const OzmFileLoader&) = delete;

  // Reads and checks the whole file, when it is a regular file of at most 64 MiB whose header
  // is a channel file's (see InputFile); false with Error() naming the file and what is wrong.
  bool ReadFile(const char* path);
  // The same over bytes already in memory; `sourceName` stands for the file in errors.
  bool ReadBytes(const unsigned char* bytes, unsigned long size, const char* sourceName);
  int ChannelCount() const;
  GUID ChannelTypeGuid(int channel) const;
  // Makes a channel the current one for GotoTag; false when there is no such channel.
  bool SelectChannel(int channel);
  // Size-aware reading of the found block, for the host's own multi-byte blocks.
  bool HasFoundBlock() const;
  unsigned long FoundBlockSize() const;
  unsigned long CopyFoundBlock(void* destination, unsigned long room);
  const char* Error() const;

 private:
  LoaderState* state;
};
