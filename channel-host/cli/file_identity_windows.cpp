// Windows: whether two paths the user gave name one file, by volume and index or full path.
#include <windows.h>

#include "channel-host/cli/file_identity.h"
#include "veltrane/base/long_path_windows.h"
#include "veltrane/base/utf8_windows.h"

namespace {

// The volume and index of the file `path` names, its links followed; false when it is missing.
bool Identify(const LongPath& path, BY_HANDLE_FILE_INFORMATION* information) {
  if (!path.Text()) return false;
  HANDLE file = CreateFileW(path.Text(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, information) != 0;
  CloseHandle(file);
  return known;
}

WCHAR Folded(WCHAR c) {
  return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c;
}

// Whether the two paths, whole already, are one, letters compared without case as the system's
// file names are.
bool SameFullPath(const LongPath& one, const LongPath& other) {
  if (!one.Text() || !other.Text()) return false;
  const WCHAR *a = one.Text(), *b = other.Text();
  for (; *a && Folded(*a) == Folded(*b); ++a, ++b) {
  }
  return *a == *b;
}

}  // namespace

bool NameSameFile(const char* one, const char* other) {
  const LongPath wideOne(one), wideOther(other);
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
