/*
 * Turns a device's Clear call and its outcome into one line of the journal. The flags are first
 * spelled out by name in a local buffer, and the line is then put together around them. Nothing is
 * formatted while the journal is not recording.
 */
#include "device_journal.h"

#include <string.h>

#include "format_text.h"
#include "journal.h"

namespace {

// "TARGET|ZBUFFER|STENCIL", "0" for none, with any unknown bits in hexadecimal.
void FormatClearFlags(DWORD flags, char* room, size_t size) {
  static const struct {
    DWORD bit;
    const char* name;
  } names[] = {
      {D3DCLEAR_TARGET, "TARGET"}, {D3DCLEAR_ZBUFFER, "ZBUFFER"}, {D3DCLEAR_STENCIL, "STENCIL"}};
  room[0] = '\0';
  // Known bits are taken out as they are named; what remains is shown in hexadecimal, so TARGET
  // with bit 8 gives "TARGET|0x8".
  DWORD unknown = flags;
  for (const auto& flag : names) {
    if (!(flags & flag.bit)) continue;
    if (room[0]) strcat(room, "|");
    strcat(room, flag.name);
    unknown &= ~flag.bit;
  }
  const size_t used = strlen(room);
  if (unknown) {
    FormatText(room + used, size - used, "%s0x%x", used ? "|" : "", static_cast<unsigned>(unknown));
  } else if (!used) {
    strcpy(room, "0");
  }
}

}  // namespace

void JournalDeviceClear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil, HRESULT result, bool retired) {
  if (!JournalIsRecording()) return;
  // The longest text, all three names and eight hexadecimal digits, takes 34 bytes with its NUL.
  char flagText[48];
  FormatClearFlags(flags, flagText, sizeof flagText);
  // Any result but D3D_OK is written as D3DERR_INVALIDCALL.
  JournalAdd("%sClear(%u, %s, %s, 0x%08x, %g, %u) -> %s", retired ? "RetiredDevice::" : "",
             static_cast<unsigned>(rectCount), rects ? "rects" : "null", flagText,
             static_cast<unsigned>(color), static_cast<double>(z), static_cast<unsigned>(stencil),
             result == D3D_OK ? "D3D_OK" : "D3DERR_INVALIDCALL");
}
