// A setting wider than one byte, kept in the host's one-byte blocks: byte i of a setting of N
// bytes is saved in a block of its own, tagged with the setting's three-character prefix and the
// byte's index as a fourth character ('0' to '9', then 'A' to 'Z': at most 36 bytes), in the
// order the bytes lie in memory. Not the host's: a helper of the SDK's own, in this header alone,
// that calls nothing but the host's interface, so that a module using it loads on any host.
//
//   unsigned period = 500;     // saved as blocks "PER0" to "PER3"
//   SaveWideSetting(saver, "PER", period);
//   LoadWideSetting(loader, "PER", period);
#pragma once

#include "host/file_loader.h"
#include "host/file_saver.h"

inline constexpr unsigned long MaxWideSettingBytes = 36;

namespace wide_setting_detail {

inline void ByteTag(const char* prefix, unsigned long index, char tag[5]) {
  tag[0] = prefix[0];
  tag[1] = prefix[1];
  tag[2] = prefix[2];
  tag[3] = static_cast<char>(index < 10 ? '0' + index : 'A' + (index - 10));
  tag[4] = '\0';
}

// The found block's one payload byte, or false when its payload is empty: the loader then copies
// nothing, which two copies over different bytes show.
inline bool FoundByte(OzmFileLoader& loader, unsigned char* byte) {
  unsigned char low = 0x00, high = 0xff;
  loader.CopyTagDataToPointer(&low);
  loader.CopyTagDataToPointer(&high);
  if (low != high) return false;
  *byte = low;
  return true;
}

}  // namespace wide_setting_detail

// Saves `size` bytes at `value` as `size` one-byte blocks; false when the saver refused one.
inline bool SaveWideSetting(OzmFileSaver& saver, const char* prefix, const void* value,
                            unsigned long size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(value);
  bool saved = size <= MaxWideSettingBytes;
  for (unsigned long i = 0; i < size && saved; ++i) {
    char tag[5];
    wide_setting_detail::ByteTag(prefix, i, tag);
    saved = saver.SaveTag(tag) >= 0 && saver.SaveBlockSize(1) >= 0 &&
            saver.SaveDataToFile(bytes + i, 1) >= 0;
  }
  return saved;
}

// Loads the `size` bytes at `value` from their one-byte blocks, all or none: when one is missing
// or empty the setting stays as it was, as a missing one-byte block leaves its setting. True when
// it loaded.
inline bool LoadWideSetting(OzmFileLoader& loader, const char* prefix, void* value,
                            unsigned long size) {
  unsigned char bytes[MaxWideSettingBytes];
  if (size > MaxWideSettingBytes) return false;
  for (unsigned long i = 0; i < size; ++i) {
    char tag[5];
    wide_setting_detail::ByteTag(prefix, i, tag);
    if (!loader.GotoTag(tag, 0) || !wide_setting_detail::FoundByte(loader, &bytes[i])) {
      return false;
    }
  }
  unsigned char* target = static_cast<unsigned char*>(value);
  for (unsigned long i = 0; i < size; ++i) target[i] = bytes[i];
  return true;
}

// The same for a value of a type whose bytes are the whole value (an integer, a float, a struct
// of them).
template <typename T>
bool SaveWideSetting(OzmFileSaver& saver, const char* prefix, const T& value) {
  static_assert(sizeof(T) <= MaxWideSettingBytes, "a wide setting holds at most 36 bytes");
  return SaveWideSetting(saver, prefix, &value, sizeof value);
}
template <typename T>
bool LoadWideSetting(OzmFileLoader& loader, const char* prefix, T& value) {
  static_assert(sizeof(T) <= MaxWideSettingBytes, "a wide setting holds at most 36 bytes");
  return LoadWideSetting(loader, prefix, &value, sizeof value);
}
