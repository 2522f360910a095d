// POSIX primitives of the one-step save: links followed by hand, mkstemp, fsync, rename.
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

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

const bool TemporaryFailureTellsOutcome = false;

bool FindSaveTarget(const char* path, SaveFiles& files, SaveTarget* target, char* error,
                    size_t errorSize) {
  files.exists = false;
  if (!FollowLinks(path, files.target, &files.status, &files.exists, error, errorSize)) {
    return false;
  }
  target->exists = files.exists;
  if (!files.exists) return true;
  if (!S_ISREG(files.status.st_mode)) {
    target->kind = FileKindName(files.status.st_mode);
  } else if ((files.status.st_mode & 0222) == 0 || access(files.target, W_OK) != 0) {
    // A file without a write bit is read-only to everyone, root included.
    target->readOnly = "read-only to you";
  }
  return true;
}

bool SplitSaveTarget(SaveFiles& files) {
  SplitPath(files.target, files.folder, &files.name);
  return true;
}

void HoldInterrupts(SaveFiles& files) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &held, &files.interruptsBefore);
}
void ReleaseInterrupts(SaveFiles& files) {
  pthread_sigmask(SIG_SETMASK, &files.interruptsBefore, nullptr);
}

void RemoveLeftBehind(SaveFiles& files) {
  RemoveLeftBehind(files.folder, files.name);
}

bool CreateTemporary(SaveFiles& files) {
  FormatText(files.temporary, sizeof files.temporary, "%s/.%.*s%s%ld-XXXXXX", files.folder,
             NameRoom, files.name, SavingMark, static_cast<long>(getpid()));
  files.descriptor = mkstemp(files.temporary);
  return files.descriptor >= 0;
}

bool KeepPermissions(SaveFiles& files) {
  // Only root may give a file away; for anyone else the new file stays their own.
  if (files.exists) {
    static_cast<void>(fchown(files.descriptor, files.status.st_uid, files.status.st_gid));
  }
  return fchmod(files.descriptor, files.exists ? files.status.st_mode & 07777 : NewFileMode()) == 0;
}

bool WriteTemporary(SaveFiles& files, const void* bytes, size_t size) {
  return WriteFully(files.descriptor, bytes, size);
}
bool FlushTemporary(SaveFiles& files) {
  return fsync(files.descriptor) == 0;
}
bool CloseTemporary(SaveFiles& files) {
  return close(files.descriptor) == 0;
}
bool MoveTemporaryOver(SaveFiles& files) {
  return rename(files.temporary, files.target) == 0;
}
void RemoveTemporary(SaveFiles& files) {
  unlink(files.temporary);
}

unsigned long LastSaveFailure() {
  return static_cast<unsigned long>(errno);
}
void DescribeSaveFailure(unsigned long failure, char* room, size_t size) {
  FormatText(room, size, "%s", strerror(static_cast<int>(failure)));
}
