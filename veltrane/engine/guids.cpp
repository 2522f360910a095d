// Type GUIDs as the host compares and shows them.
#include "veltrane/engine/guids.h"

#include <string.h>

#include "veltrane/base/format_text.h"

// A GUID's 4, 2, 2 and 8 bytes leave no padding, so comparing raw bytes compares the fields.
bool SameGuid(const GUID& a, const GUID& b) {
  return memcmp(&a, &b, sizeof(GUID)) == 0;
}

void FormatGuid(const GUID& guid, char* room) {
  // 32 digits, 4 dashes and the NUL make the 37 bytes of GuidTextSize.
  FormatText(room, GuidTextSize, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
             static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
             guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
             guid.Data4[6], guid.Data4[7]);
}
