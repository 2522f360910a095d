// Why the host has no device for a module, and, under Wine, how to give it one.
#include "channel-host/harness/device/missing_device.h"

#include "veltrane/base/format_text.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

bool UnderWine() {
#if defined(_WIN32)
  const HMODULE system = GetModuleHandleA("ntdll.dll");
  return system && GetProcAddress(system, "wine_get_version");
#else
  return false;
#endif
}

// The X display Wine was given, into `room`; false when DISPLAY is not set.
bool GivenDisplay(char* room, size_t size) {
#if defined(_WIN32)
  room[0] = '\0';  // left so when the name is longer than any display of this machine's
  return GetEnvironmentVariableA("DISPLAY", room, static_cast<DWORD>(size)) > 0;
#else
  (void)room, (void)size;
  return false;
#endif
}

// Whether a display of this machine (":N", ":N.S") has no X server to serve it: no socket of its
// own, seen through Wine's drive of the whole file system. False for any other display, or where
// that drive is not the file system's root.
bool LocalDisplayUnserved(const char* display) {
#if defined(_WIN32)
  if (display[0] != ':') return false;
  size_t number = 0;
  while (display[1 + number] >= '0' && display[1 + number] <= '9') ++number;
  if (number == 0 || (display[1 + number] && display[1 + number] != '.')) return false;
  if (GetFileAttributesA("Z:\\tmp\\.X11-unix") == INVALID_FILE_ATTRIBUTES) return false;
  char name[48];
  FormatText(name, sizeof name, "Z:\\tmp\\.X11-unix\\X%.*s", static_cast<int>(number), display + 1);
  WCHAR socket[sizeof name];
  for (size_t i = 0; i < sizeof name; ++i) socket[i] = static_cast<WCHAR>(name[i]);
  // Found by listing: the file of a socket is no file Wine opens or gives the attributes of.
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(socket, &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  FindClose(search);
  return false;
#else
  (void)display;
  return false;
#endif
}

}  // namespace

// A prefix's desktop takes the display that its first program was given, or none, for as long as
// any program of the prefix runs: DISPLAY set since then is not seen.
void DescribeMissingDevice(const char* error, char* room, size_t size) {
  char display[64];
  if (!UnderWine()) {
    FormatText(room, size, "needs a device, and there is none: %s", error);
  } else if (!GivenDisplay(display, sizeof display)) {
    FormatText(room, size,
               "needs a device, and there is none (%s): under Wine a device needs an X display; "
               "give one in DISPLAY (Xvfb :9 & then DISPLAY=:9)",
               error);
  } else if (LocalDisplayUnserved(display)) {
    FormatText(room, size,
               "needs a device, and there is none (%s): DISPLAY is %s, which no X server serves; "
               "start one there (Xvfb %s &)",
               error, display, display);
  } else {
    FormatText(room, size,
               "needs a device, and there is none (%s), though DISPLAY is set: this Wine prefix's "
               "desktop began without a display and keeps none; end the prefix's server "
               "(wineserver -k, same WINEPREFIX) or use a fresh prefix",
               error);
  }
}
