// POSIX: whether two paths the user gave name one file, by device and inode.
#include <limits.h>
#include <string.h>
#include <sys/stat.h>

#include "channel-host/cli/file_identity.h"
#include "veltrane/base/format_text.h"

namespace {

bool SameNode(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The folder a missing file would be made in, and the file's own name.
const char* SplitFolder(const char* path, char* folder) {
  const char* slash = strrchr(path, '/');
  if (!slash) {
    strcpy(folder, ".");
    return path;
  }
  FormatText(folder, PATH_MAX, "%.*s", slash == path ? 1 : static_cast<int>(slash - path), path);
  return slash + 1;
}

}  // namespace

bool NameSameFile(const char* one, const char* other) {
  struct stat oneStatus, otherStatus;
  const bool oneExists = stat(one, &oneStatus) == 0;
  const bool otherExists = stat(other, &otherStatus) == 0;
  if (oneExists || otherExists) return oneExists && otherExists && SameNode(oneStatus, otherStatus);
  char oneFolder[PATH_MAX], otherFolder[PATH_MAX];
  const char* oneName = SplitFolder(one, oneFolder);
  const char* otherName = SplitFolder(other, otherFolder);
  return strcmp(oneName, otherName) == 0 && stat(oneFolder, &oneStatus) == 0 &&
         stat(otherFolder, &otherStatus) == 0 && SameNode(oneStatus, otherStatus);
}
