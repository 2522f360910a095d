// The journal record of a Clear on the host's device, the same on every platform.
#include "veltrane/graphics/device_journal.h"

#include "veltrane/journal/journal.h"

void JournalDeviceClear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil, HRESULT result, bool retired) {
  JournalRecord* record =
      JournalNew(retired ? JournaledCall::RetiredDeviceClear : JournaledCall::Clear);
  if (!record) return;
  JournalClear& clear = record->clear;
  clear.rectCount = static_cast<unsigned>(rectCount);
  clear.rects = rects != nullptr;
  clear.flags = static_cast<unsigned>(flags);
  clear.color = static_cast<unsigned>(color);
  clear.z = z;
  clear.stencil = static_cast<unsigned>(stencil);
  clear.result = result;
}
