#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "veltrane/base/descriptor_io_posix.h"
#include "veltrane/base/file_kind_posix.h"
#include "veltrane/base/file_replace_platform.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

const int MaxLinkDepth = 40;  // as the kernel allows

// The file that `path` names once its symbolic links are followed, in `final`; `exists` tells
// whether it is there yet (a link may point at a file still to be made).
bool FollowLinks(const char* path, char* final, struct stat* status, bool* exists, char* error,
                 size_t errorSize) {
  // A path cut to fit would name another file.
  auto tooLong = [&](size_t length) {
    if (length < PATH_MAX) return false;
    FormatText(error, errorSize, "%s: cannot look at it: %s; left as it is", ShownPath(path).text,
               strerror(ENAMETOOLONG));
    return true;
  };
  if (tooLong(strlen(path))) return false;
  FormatText(final, PATH_MAX, "%s", path);
  for (int depth = 0; depth < MaxLinkDepth; ++depth) {
    if (lstat(final, status) != 0) {
      if (errno != ENOENT) {
        FormatText(error, errorSize, "%s: cannot look at it: %s", ShownPath(path).text,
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
      FormatText(error, errorSize, "%s: cannot follow its link: %s", ShownPath(path).text,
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
             ShownPath(path).text);
  return false;
}

// A temporary file is ".NAME.saving-PID-XXXXXX" beside its target: the saving process's number
// tells a later save whether the file is one left behind by a process that has ended.
const char SavingMark[] = ".saving-";
// Of a longer name only this much starts the temporary file's, which the folder must take.
const int NameRoom = 200;

// The folder that holds `final`, and the file's name in it.
void SplitPath(const char* final, char* folder, const char** name) {
  const char* slash = strrchr(final, '/');
  *name = slash ? slash + 1 : final;
  if (!slash) {
    FormatText(folder, PATH_MAX, ".");
  } else {
    FormatText(folder, PATH_MAX, "%.*s", slash == final ? 1 : static_cast<int>(slash - final),
               final);
  }
}

// Whether `entry` is the temporary file of a save of `name` by a process that has ended.
bool LeftBehind(const char* entry, const char* name) {
  const size_t length = strnlen(name, NameRoom);
  if (entry[0] != '.' || strncmp(entry + 1, name, length) != 0 ||
      strncmp(entry + 1 + length, SavingMark, sizeof SavingMark - 1) != 0) {
    return false;
  }
  const char* digits = entry + 1 + length + sizeof SavingMark - 1;
  if (*digits < '0' || *digits > '9') return false;
  char* end = nullptr;
  const long saver = strtol(digits, &end, 10);
  if (end == digits || saver <= 0 || *end != '-' || strlen(end + 1) != 6) return false;
  return saver != getpid() && kill(static_cast<pid_t>(saver), 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of earlier saves of `name` that a process killed mid-save left.
void RemoveLeftBehind(const char* folder, const char* name) {
  DIR* listing = opendir(folder);
  if (!listing) return;
  const int folderDescriptor = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    struct stat status;
    if (LeftBehind(entry->d_name, name) &&
        fstatat(folderDescriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      unlinkat(folderDescriptor, entry->d_name, 0);
    }
  }
  closedir(listing);
}

// For the length of a save, the signals that interrupt a program wait: a save either replaces
// the target or removes its temporary file before one of them ends the process.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &before);
  }
  ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t before;
};

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// The check makes the temporary file beside the target and removes it again.
bool SaveOrCheck(const char* path, const void* bytes, size_t size, char* error, size_t errorSize) {
  char final[PATH_MAX];
  struct stat status;
  bool exists = false;
  if (!FollowLinks(path, final, &status, &exists, error, errorSize)) return false;
  if (exists && !S_ISREG(status.st_mode)) {
    FormatText(error, errorSize, "%s: is %s, not a regular file; left as it is",
               ShownPath(path).text, FileKindName(status.st_mode));
    return false;
  }
  // A file without a write bit is read-only to everyone, root included.
  if (exists && ((status.st_mode & 0222) == 0 || access(final, W_OK) != 0)) {
    FormatText(error, errorSize, "%s: is read-only to you; left as it is", ShownPath(path).text);
    return false;
  }

  char folder[PATH_MAX];
  const char* name = nullptr;
  SplitPath(final, folder, &name);
  const InterruptsHeld held;
  RemoveLeftBehind(folder, name);
  char temporary[PATH_MAX];
  FormatText(temporary, sizeof temporary, "%s/.%.*s%s%ld-XXXXXX", folder, NameRoom, name,
             SavingMark, static_cast<long>(getpid()));
  const int descriptor = mkstemp(temporary);
  if (descriptor < 0) {
    FormatText(error, errorSize, "%s: cannot create a temporary file beside it: %s",
               ShownPath(path).text, strerror(errno));
    return false;
  }
  if (!bytes) {
    close(descriptor);
    unlink(temporary);
    return true;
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
    FormatText(error, errorSize, "%s: cannot save it: %s; %s", ShownPath(path).text,
               strerror(failure),
               exists ? "the old file is left as it was" : "nothing was written");
  }
  return saved;
}
