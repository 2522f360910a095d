// Host side of the engine: the shared-channel registry and the frame count that host programs
// drive. Channels see only the Engine of host/engine.h.
#pragma once

#include "host/engine.h"
#include "host/export.h"
#include "host/guid.h"

class Ozm_Channel;

VELTRANE_API Engine* HostEngine();

// Shares `channel` under its type GUID, replacing what was shared there; null unshares. False
// when the registry is full.
VELTRANE_API bool ShareChannel(GUID typeGuid, Ozm_Channel* channel);

// Where ShowDebugMessage sends a channel's lines: to standard error, or to `receiver` once a
// host program gives one (null gives standard error back).
typedef void (*DebugMessageReceiver)(const char* text);
VELTRANE_API void SetDebugMessageReceiver(DebugMessageReceiver receiver);

// The engine as a process starts with it: nothing shared, no frame begun; for a host program
// that runs one thing after another in a process.
VELTRANE_API void ResetEngine();

// Starts the next frame: every channel may render once more.
VELTRANE_API void BeginFrame();
VELTRANE_API unsigned long RenderCount();

// Every byte the host's ChannelType constructor writes; 0 unless a test wants to see which bytes
// a caller overwrites.
VELTRANE_API void SetChannelTypeFillByte(unsigned char fill);
VELTRANE_API unsigned char ChannelTypeFillByte();

// How often the host's ChannelType constructor has run, in the process: a module's static type
// record is built by it while the module loads.
VELTRANE_API unsigned long ChannelTypeConstructions();

// Text for a channel in journal lines: its name, or "null".
VELTRANE_API const char* ChannelLabel(const Ozm_Channel* channel);
