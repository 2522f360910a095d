// The channel file, as the stand-in host writes and reads it. Every integer is 32-bit
// little-endian.
//
//   offset  size  field
//   0       4     magic "VCHF"
//   4       4     version, 1
//   8       4     channel count
//   12            the channels, one after another:
//                   16  the channel's type GUID, in its in-memory layout
//                   4   size of the channel's blocks, in bytes
//                       the blocks, one after another:
//                         4  tag, four ASCII characters
//                         4  payload size, in bytes
//                            the payload
//
// Nothing follows the last channel. Every channel's blocks start with the host's own "NAME"
// block: the channel's name and its NUL.
#pragma once

inline constexpr char ChannelFileMagic[4] = {'V', 'C', 'H', 'F'};
inline constexpr unsigned ChannelFileVersion = 1;
inline constexpr unsigned long FileHeaderSize = 12;
inline constexpr unsigned long ChannelHeaderSize = 20;
inline constexpr unsigned long BlockHeaderSize = 8;
inline constexpr unsigned long TagSize = 4;
// Far above any real channel file; a larger file is refused before it is read.
inline constexpr unsigned long ChannelFileSizeLimit = 64UL << 20;

inline unsigned ReadLittleEndian32(const unsigned char* bytes) {
  return static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8 |
         static_cast<unsigned>(bytes[2]) << 16 | static_cast<unsigned>(bytes[3]) << 24;
}

inline void WriteLittleEndian32(unsigned char* bytes, unsigned value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}
