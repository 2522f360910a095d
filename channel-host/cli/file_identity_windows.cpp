// Windows: whether two paths the user gave name one file, by volume and index or full path.
#include <stdlib.h>
#include <windows.h>

#include "channel-host/cli/file_identity.h"
#include "veltrane/base/utf8_windows.h"

namespace {

const DWORD PathRoom = 32768;

// The volume and index of the file `path` names, its links followed; false when it is missing.
bool Identify(const WideText& path, BY_HANDLE_FILE_INFORMATION* information) {
  if (!path.Text()) return false;
  HANDLE file = CreateFileW(path.Text(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, information) != 0;
  CloseHandle(file);
  return known;
}

WCHAR Folded(WCHAR c) {
  return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c == u'/' ? u'\\' : c;
}

// Whether the two paths are one once made absolute, letters compared without case as the
// system's file names are.
bool SameFullPath(const WideText& one, const WideText& other) {
  if (!one.Text() || !other.Text()) return false;
  WCHAR* full = static_cast<WCHAR*>(malloc(2 * sizeof(WCHAR) * PathRoom));
  if (!full) return false;
  WCHAR* otherFull = full + PathRoom;
  const DWORD length = GetFullPathNameW(one.Text(), PathRoom, full, nullptr);
  const DWORD otherLength = GetFullPathNameW(other.Text(), PathRoom, otherFull, nullptr);
  bool same = length > 0 && length < PathRoom && length == otherLength;
  for (DWORD i = 0; same && i < length; ++i) same = Folded(full[i]) == Folded(otherFull[i]);
  free(full);
  return same;
}

}  // namespace

bool NameSameFile(const char* one, const char* other) {
  const WideText wideOne(one), wideOther(other);
  BY_HANDLE_FILE_INFORMATION oneFile, otherFile;
  const bool oneExists = Identify(wideOne, &oneFile);
  const bool otherExists = Identify(wideOther, &otherFile);
  if (oneExists || otherExists) {
    return oneExists && otherExists &&
           oneFile.dwVolumeSerialNumber == otherFile.dwVolumeSerialNumber &&
           oneFile.nFileIndexHigh == otherFile.nFileIndexHigh &&
           oneFile.nFileIndexLow == otherFile.nFileIndexLow;
  }
  return SameFullPath(wideOne, wideOther);
}
