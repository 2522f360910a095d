// The 16-byte type GUID that channel types are known by, passed to the host by value.
#pragma once

#if defined(_WIN32)
#include <guiddef.h>  // the platform's own type, so member names decorate as the host's do
#else
typedef struct _GUID {
  unsigned int Data1;
  unsigned short Data2;
  unsigned short Data3;
  unsigned char Data4[8];
} GUID;
#endif

static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");

// Every byte 0x11: a child slot that accepts any type.
inline constexpr GUID WildcardGuid = {
    0x11111111, 0x1111, 0x1111, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}};
inline constexpr GUID ZeroGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
