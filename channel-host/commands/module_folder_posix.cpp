// POSIX: the folder of a new module, runnable scripts, and random bytes from /dev/urandom.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "channel-host/commands/module_folder.h"
#include "veltrane/base/descriptor_io_posix.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

// Takes the reason from errno, so it must be called before anything else that may change it.
void Explain(char* error, size_t errorSize, const char* path, const char* what) {
  FormatText(error, errorSize, "%s: %s: %s", ShownPath(path).text, what, strerror(errno));
}

}  // namespace

FolderState ExamineFolder(const char* path, char* error, size_t errorSize) {
  struct stat status;
  if (stat(path, &status) != 0) {
    // A missing parent folder gives ENOENT too, and so does a link to nothing, as stat follows
    // links.
    if (errno == ENOENT) return FolderState::Missing;
    Explain(error, errorSize, path, "cannot look at it");
    return FolderState::Unknown;
  }
  if (!S_ISDIR(status.st_mode)) return FolderState::NotAFolder;
  DIR* listing = opendir(path);
  if (!listing) {
    Explain(error, errorSize, path, "cannot list it");
    return FolderState::Unknown;
  }
  FolderState state = FolderState::Empty;
  while (const dirent* entry = readdir(listing)) {
    // These two entries stand for the folder itself and its parent, so they do not make it full;
    // the first other name settles the answer.
    if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, "..")) {
      state = FolderState::NotEmpty;
      break;
    }
  }
  closedir(listing);
  return state;
}

bool MakeFolder(const char* path, char* error, size_t errorSize) {
  if (mkdir(path, 0777) == 0) return true;
  struct stat status;
  // errno is tested before stat can change it. EEXIST is also given for a plain file, so the mode
  // decides; a link to a folder is taken.
  if (errno == EEXIST && stat(path, &status) == 0 && S_ISDIR(status.st_mode)) return true;
  Explain(error, errorSize, path, "cannot make the folder");
  return false;
}

bool MarkRunnable(const char* path, char* error, size_t errorSize) {
  // umask can be read only by setting it, so it is put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022 the mode becomes 0755.
  if (chmod(path, 0777 & ~mask) == 0) return true;
  Explain(error, errorSize, path, "cannot make it runnable");
  return false;
}

bool FillRandomBytes(unsigned char* bytes, size_t count, char* error, size_t errorSize) {
  const char source[] = "/dev/urandom";
  const int file = open(source, O_RDONLY | O_CLOEXEC);
  const bool read = file >= 0 && ReadFully(file, bytes, count);
  // Explained before the close below, which may change errno.
  if (!read) Explain(error, errorSize, source, "cannot read random bytes");
  if (file >= 0) close(file);
  return read;
}
