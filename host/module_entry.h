// The two functions every channel module exports. The host loads the module's file, finds them by
// these plain names and calls them with the C calling convention: GetType once after loading,
// InitDLL for each channel of the type it creates. A module defines both with
// CHANNEL_MODULE_ENTRY, so that the compiler holds the definitions to these declarations.
#pragma once

#include "host/channel_records.h"
#include "host/export.h"
#include "host/ozm_channel.h"

#if defined(_WIN32)
#define CHANNEL_MODULE_CALL __cdecl
#else
#define CHANNEL_MODULE_CALL
#endif
#define CHANNEL_MODULE_ENTRY extern "C" HOST_EXPORT

// Marks a copy constructor or copy assignment written inside the exported channel class, so that
// the host finds it on every side. MSVC's dllexport emits and exports a class's inline members;
// the native compilers emit an inline member only where something calls it, and hidden.
#if defined(_WIN32)
#define CHANNEL_COPY_OPERATION
#else
#define CHANNEL_COPY_OPERATION __attribute__((used, visibility("default")))
#endif

// The module's type record: the same record at the same address on every call, for the life of
// the module. The host reads it, and copies it for its list of types.
CHANNEL_MODULE_ENTRY ChannelType* CHANNEL_MODULE_CALL GetType();

// A new channel of the module's type, constructed on the module's own heap, or null when there
// is no room (allocate with std::nothrow). The host deletes it through its virtual destructor.
CHANNEL_MODULE_ENTRY Ozm_Channel* CHANNEL_MODULE_CALL InitDLL();

// The two as the host finds them in a loaded module.
typedef ChannelType*(CHANNEL_MODULE_CALL* GetTypeEntry)();
typedef Ozm_Channel*(CHANNEL_MODULE_CALL* InitDllEntry)();
