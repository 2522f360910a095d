// Writes a channel file: for each channel its type GUID, then its tagged blocks.
#pragma once

#include "host/export.h"
#include "host/guid.h"

struct SaverState;

class HOST_INTERFACE_CLASS OzmFileSaver {
 public:
  // Channel side, inside SaveChannel: a block is SaveTag, then SaveBlockSize, then the payload in
  // one or more SaveDataToFile calls. Each returns the bytes it wrote, or -1 when the block was
  // refused (the saver then fails as a whole at WriteFile).
  HOST_INTERFACE int SaveTag(const char* tag);
  HOST_INTERFACE int SaveBlockSize(unsigned long size);
  HOST_INTERFACE int SaveDataToFile(const void* data, unsigned long size);

  // The stand-in's own, for host programs and tests, never for channel modules.
  VELTRANE_API OzmFileSaver();
  VELTRANE_API ~OzmFileSaver();
  OzmFileSaver(const OzmFileSaver&) = delete;
  OzmFileSaver& operator=(const OzmFileSaver&) = delete;

  VELTRANE_API void BeginChannel(GUID typeGuid);
  VELTRANE_API void EndChannel();
  // The file as saved so far, a whole channel file once EndChannel has closed the last channel.
  VELTRANE_API const unsigned char* Bytes() const;
  VELTRANE_API unsigned long ByteCount() const;
  // Saves the file at `path` as the host saves every file a user names (see
  // ReplaceFileContents): the previous file stays whole when saving fails, and a path that is
  // not a regular file is refused. False with Error() set on any failure.
  VELTRANE_API bool WriteFile(const char* path);
  // Whether a block was refused or memory ran out; Error() then says what.
  VELTRANE_API bool Failed() const;
  VELTRANE_API const char* Error() const;

 private:
  SaverState* state;
};
