// Loads a channel module file as the host does: by its path, then its two plain-named entry
// points. What is not a regular file, and a file shorter than its headers say, is refused
// before the platform's loader sees it (module_image.h).
#pragma once

#include <stddef.h>

#include "host/channel_records.h"
#include "host/export.h"
#include "host/module_entry.h"
#include "host/ozm_channel.h"

struct ChannelModule {
  void* handle = nullptr;
  GetTypeEntry getType = nullptr;
  InitDllEntry initDll = nullptr;
};

// False, with a one-line reason in `error`, when the file cannot be loaded or lacks an entry;
// `opened` then tells which: the file loaded but an entry point is missing.
VELTRANE_API bool LoadChannelModule(const char* path, ChannelModule* module, char* error,
                                    size_t errorSize, bool* opened = nullptr);
VELTRANE_API void UnloadChannelModule(ChannelModule* module);
// Another exported symbol of a loaded module, by its exported (decorated) name, or null.
VELTRANE_API void* FindModuleSymbol(const ChannelModule& module, const char* name);
// The file name a module of this type must have: its GUID and the platform's suffix.
inline constexpr int ModuleFileNameSize = 48;
VELTRANE_API void ModuleFileNameFor(const GUID& typeGuid, char* room);
// The file name alone, without its folders.
VELTRANE_API const char* ModuleFileName(const char* path);
