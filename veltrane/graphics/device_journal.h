// The journal record of a Clear on the host's device, the same on every platform.
#pragma once

#include "host/d3d9_device.h"

// A Clear on a device the host has replaced is journaled as "RetiredDevice::Clear(...)".
void JournalDeviceClear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil, HRESULT result, bool retired);
