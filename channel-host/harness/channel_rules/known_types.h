// The channel types the stand-in host itself provides to modules.
#pragma once

#include "host/guid.h"
#include "veltrane/engine/guids.h"

// "DirectGraphics", "Value", or null for a type the stand-in host does not provide.
const char* KnownTypeName(const GUID& typeGuid);
// Whether the stand-in host can satisfy a dependency on the type.
bool HostProvidesType(const GUID& typeGuid);
