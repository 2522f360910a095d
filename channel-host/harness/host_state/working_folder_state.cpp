// The working folder taken whole, of any length, without the heap: a module's call may be what
// is being watched.
#include "channel-host/harness/host_state/working_folder_state.h"

#include "veltrane/base/format_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace {

// FNV-1a over the path's bytes.
unsigned long long Fingerprint(const unsigned char* bytes, size_t size) {
  unsigned long long hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

}  // namespace

void WorkingFolderState::Take() {
  fingerprint = 0;
  shownWhole = false;
  shown[0] = '\0';
#if defined(_WIN32)
  // Asked for its length first, then into memory of that size from the system, not the heap.
  for (DWORD room = GetCurrentDirectoryW(0, nullptr); room > 0;) {
    WCHAR* path = static_cast<WCHAR*>(
        VirtualAlloc(nullptr, sizeof *path * room, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    const DWORD length = path ? GetCurrentDirectoryW(room, path) : 0;
    if (length > 0 && length < room) {
      fingerprint =
          Fingerprint(reinterpret_cast<const unsigned char*>(path), sizeof *path * length);
      shownWhole = WideCharToMultiByte(CP_UTF8, 0, path, -1, shown, static_cast<int>(sizeof shown),
                                       nullptr, nullptr) > 0;
      if (!shownWhole) shown[0] = '\0';
    }
    if (path) VirtualFree(path, 0, MEM_RELEASE);
    room = length >= room ? length : 0;  // it changed meanwhile: the room it needs now
  }
#else
  // The system gives no path longer than PATH_MAX.
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path)) return;
  size_t length = 0;
  while (path[length]) ++length;
  fingerprint = Fingerprint(reinterpret_cast<const unsigned char*>(path), length);
  shownWhole = length < sizeof shown;
  if (shownWhole) FormatText(shown, sizeof shown, "%s", path);
#endif
}
