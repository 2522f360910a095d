#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptor_io.h"
#include "file_kind.h"
#include "file_replace.h"
#include "format_text.h"
#include "shown_text.h"

namespace {

const int MaxLinkDepth = 40;  // as the kernel allows

// The file that `path` names once its symbolic links are followed, in `final`; `exists` tells
// whether it is there yet (a link may point at a file still to be made).
bool FollowLinks(const char* path, char* final, struct stat* status, bool* exists, char* error,
                 size_t errorSize) {
  // A path cut to fit would name another file.
  auto tooLong = [&](size_t length) {
    if (length < PATH_MAX) return false;
    FormatText(error, errorSize, "%s: cannot look at it: %s; left as it is", ShownText(path).text,
               strerror(ENAMETOOLONG));
    return true;
  };
  if (tooLong(strlen(path))) return false;
  FormatText(final, PATH_MAX, "%s", path);
  for (int depth = 0; depth < MaxLinkDepth; ++depth) {
    if (lstat(final, status) != 0) {
      if (errno != ENOENT) {
        FormatText(error, errorSize, "%s: cannot look at it: %s", ShownText(path).text,
                   strerror(errno));
        return false;
      }
      *exists = false;
      return true;
    }
    if (!S_ISLNK(status->st_mode)) {
      *exists = true;
      return true;
    }
    char target[PATH_MAX];
    const ssize_t length = readlink(final, target, sizeof target - 1);
    if (length < 0) {
      FormatText(error, errorSize, "%s: cannot follow its link: %s", ShownText(path).text,
                 strerror(errno));
      return false;
    }
    target[length] = '\0';
    // A relative link is relative to the folder that holds the link.
    const char* slash = strrchr(final, '/');
    if (target[0] == '/' || !slash) {
      FormatText(final, PATH_MAX, "%s", target);
    } else {
      if (tooLong(static_cast<size_t>(slash - final) + 1 + static_cast<size_t>(length))) {
        return false;
      }
      char followed[PATH_MAX];
      FormatText(followed, sizeof followed, "%.*s/%s", static_cast<int>(slash - final), final,
                 target);
      FormatText(final, PATH_MAX, "%s", followed);
    }
  }
  FormatText(error, errorSize, "%s: too many levels of symbolic links; not replaced",
             ShownText(path).text);
  return false;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool ReplaceFileContents(const char* path, const void* bytes, size_t size, char* error,
                         size_t errorSize) {
  if (RefusedEmptyPath(path, error, errorSize)) return false;
  char final[PATH_MAX];
  struct stat status;
  bool exists = false;
  if (!FollowLinks(path, final, &status, &exists, error, errorSize)) return false;
  if (exists && !S_ISREG(status.st_mode)) {
    FormatText(error, errorSize, "%s: is %s, not a regular file; left as it is",
               ShownText(path).text, FileKindName(status.st_mode));
    return false;
  }
  // A file without a write bit is read-only to everyone, root included.
  if (exists && ((status.st_mode & 0222) == 0 || access(final, W_OK) != 0)) {
    FormatText(error, errorSize, "%s: is read-only to you; left as it is", ShownText(path).text);
    return false;
  }

  char temporary[PATH_MAX];
  const char* slash = strrchr(final, '/');
  if (slash) {
    FormatText(temporary, sizeof temporary, "%.*s/.%s.XXXXXX", static_cast<int>(slash - final),
               final, slash + 1);
  } else {
    FormatText(temporary, sizeof temporary, ".%s.XXXXXX", final);
  }
  const int descriptor = mkstemp(temporary);
  if (descriptor < 0) {
    FormatText(error, errorSize, "%s: cannot create a temporary file beside it: %s",
               ShownText(path).text, strerror(errno));
    return false;
  }
  // Only root may give a file away; for anyone else the new file stays their own.
  if (exists) static_cast<void>(fchown(descriptor, status.st_uid, status.st_gid));
  bool saved = fchmod(descriptor, exists ? status.st_mode & 07777 : NewFileMode()) == 0 &&
               WriteFully(descriptor, bytes, size) && fsync(descriptor) == 0;
  int failure = errno;
  if (close(descriptor) != 0 && saved) {
    saved = false;
    failure = errno;
  }
  if (saved && rename(temporary, final) != 0) {
    saved = false;
    failure = errno;
  }
  if (!saved) {
    unlink(temporary);
    FormatText(error, errorSize, "%s: cannot save it: %s; %s", ShownText(path).text,
               strerror(failure),
               exists ? "the old file is left as it was" : "nothing was written");
  }
  return saved;
}
