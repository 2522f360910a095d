// Writes a channel file: for each channel its type GUID, then its tagged blocks.
#pragma once

#include "export.h"
#include "guid.h"

struct SaverState;

class VELTRANE_API OzmFileSaver {
 public:
  // Channel side, inside SaveChannel: a block is SaveTag, then SaveBlockSize, then the payload in
  // one or more SaveDataToFile calls. Each returns the bytes it wrote, or -1 when the block was
  // refused (the saver then fails as a whole at WriteFile).
  int SaveTag(const char* tag);
  int SaveBlockSize(unsigned long size);
  int SaveDataToFile(const void* data, unsigned long size);

  // Host side.
  OzmFileSaver();
  ~OzmFileSaver();
  OzmFileSaver(const OzmFileSaver&) = delete;
  OzmFileSaver& operator=(const OzmFileSaver&) = delete;

  void BeginChannel(GUID typeGuid);
  void EndChannel();
  // The file as saved so far, a whole channel file once EndChannel has closed the last channel.
  const unsigned char* Bytes() const;
  unsigned long ByteCount() const;
  // Saves the file at `path` as the host saves every file a user names (see
  // ReplaceFileContents): the previous file stays whole when saving fails, and a path that is
  // not a regular file is refused. False with Error() set on any failure.
  bool WriteFile(const char* path);
  // Whether a block was refused or memory ran out; Error() then says what.
  bool Failed() const;
  const char* Error() const;

 private:
  SaverState* state;
};
