// The records' bytes as the host library lays them out.
#include "host/channel_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "host/direct_graphics.h"
#include "veltrane/engine/engine_control.h"

namespace {

std::vector<unsigned char> BytesOf(const void* object, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(object);
  return std::vector<unsigned char>(bytes, bytes + size);
}

TEST(ChannelRecords, DefaultChildCreationOverwritesOnlyItsOwnFields) {
  // Memory that held 0x5A before, and a host constructor that writes 0xA5 over its 132 bytes.
  alignas(ChildCreation) unsigned char storage[sizeof(ChildCreation)];
  std::memset(storage, 0x5A, sizeof storage);
  SetChannelTypeFillByte(0xA5);
  new (storage) ChildCreation;
  SetChannelTypeFillByte(0);

  std::vector<unsigned char> expected(264, 0x5A);
  std::memset(&expected[0x00], 0xA5, 132);  // name, kindCode, host-owned bytes: the host's
  std::memset(&expected[0x50], 0x11, 32);   // both GUIDs: the wildcard
  const unsigned char tail[] = {0xff, 0xff, 0xff, 0xff, 0, 0, 0};  // -1, flags 0, empty label
  std::memcpy(&expected[0x84], tail, sizeof tail);
  std::memset(&expected[0xf0], 0, 16);
  const unsigned char values[] = {0, 0, 0, 0, 1, 0, 0, 0};
  std::memcpy(&expected[0x100], values, sizeof values);

  EXPECT_EQ(BytesOf(storage, sizeof storage), expected);
}

TEST(ChannelRecords, GuidsAreStoredInTheWindowsLayout) {
  const GUID guid = {0xAB37DFCA, 0x32A2, 0x4A4B, {0x9D, 0xD9, 0x09, 0x28, 0x2E, 0xE3, 0x03, 0x7A}};
  const std::vector<unsigned char> expected = {0xCA, 0xDF, 0x37, 0xAB, 0xA2, 0x32, 0x4B, 0x4A,
                                               0x9D, 0xD9, 0x09, 0x28, 0x2E, 0xE3, 0x03, 0x7A};
  EXPECT_EQ(BytesOf(&guid, sizeof guid), expected);
}

}  // namespace
