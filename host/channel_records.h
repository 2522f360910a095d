// ChannelType and ChildCreation: plain records exchanged with the host, laid out byte for byte
// as the host library expects them. Both cross the boundary by value and must stay plain data.
#pragma once

#include <stddef.h>

#include "host/export.h"
#include "host/guid.h"

// Describes a channel type. The host's constructor sets the host-owned bytes; callers overwrite
// only the fields they use.
class HOST_INTERFACE ChannelType {
 public:
  ChannelType();

  char name[80];
  GUID primaryGuid;
  GUID secondaryGuid;
  unsigned char hostOwnedA[8];
  int kindCode;
  unsigned char hostOwnedB[8];
};

static_assert(sizeof(ChannelType) == 0x84, "ChannelType is 132 bytes");
static_assert(offsetof(ChannelType, name) == 0x00, "name");
static_assert(offsetof(ChannelType, primaryGuid) == 0x50, "primaryGuid");
static_assert(offsetof(ChannelType, secondaryGuid) == 0x60, "secondaryGuid");
static_assert(offsetof(ChannelType, hostOwnedA) == 0x70, "host-owned bytes");
static_assert(offsetof(ChannelType, kindCode) == 0x78, "kindCode");
static_assert(offsetof(ChannelType, hostOwnedB) == 0x7c, "host-owned bytes");

// Describes what the host creates in one child slot. Its default constructor runs in the caller,
// after the host's ChannelType constructor has built the type part.
struct ChildCreation {
  ChildCreation()
      : childIndex(-1),
        hostFlag1(0),
        hostFlag2(0),
        hostGuid(ZeroGuid),
        hostValue1(0),
        hostValue2(1) {
    type.primaryGuid = WildcardGuid;
    type.secondaryGuid = WildcardGuid;
    label[0] = '\0';  // the rest of the room is left as it was
  }

  ChannelType type;
  int childIndex;
  unsigned char hostFlag1;
  unsigned char hostFlag2;
  char label[102];
  GUID hostGuid;
  int hostValue1;
  int hostValue2;
};

static_assert(sizeof(ChildCreation) == 0x108, "ChildCreation is 264 bytes");
static_assert(offsetof(ChildCreation, type) == 0x00, "type part");
static_assert(offsetof(ChildCreation, childIndex) == 0x84, "childIndex");
static_assert(offsetof(ChildCreation, hostFlag1) == 0x88, "hostFlag1");
static_assert(offsetof(ChildCreation, hostFlag2) == 0x89, "hostFlag2");
static_assert(offsetof(ChildCreation, label) == 0x8a, "label");
static_assert(offsetof(ChildCreation, hostGuid) == 0xf0, "hostGuid");
static_assert(offsetof(ChildCreation, hostValue1) == 0x100, "hostValue1");
static_assert(offsetof(ChildCreation, hostValue2) == 0x104, "hostValue2");
