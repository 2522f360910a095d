// Saving a file in one step: a temporary file beside the target, flushed, then moved over it.
#include "veltrane/base/file_replace.h"

#include "veltrane/base/file_replace_platform.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

// "PATH: WHAT: REASON; OUTCOME", the outcome left out when null.
void Explain(char* error, size_t errorSize, const char* path, const char* what,
             unsigned long failure, const char* outcome) {
  char reason[300];
  DescribeSaveFailure(failure, reason, sizeof reason);
  FormatText(error, errorSize, "%s: %s: %s%s%s", ShownPath(path).text, what, reason,
             outcome ? "; " : "", outcome ? outcome : "");
}

class InterruptsHeld {
 public:
  explicit InterruptsHeld(SaveFiles& held) : files(held) { HoldInterrupts(files); }
  ~InterruptsHeld() { ReleaseInterrupts(files); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  SaveFiles& files;
};

// What a save to `path`, which is not empty, does: checks the target and, with `bytes`,
// replaces it as ReplaceFileContents says; with null `bytes`, only makes the temporary file
// beside the target and removes it again.
bool SaveOrCheck(const char* path, const void* bytes, size_t size, char* error, size_t errorSize) {
  SaveFiles files;
  SaveTarget target;
  if (!FindSaveTarget(path, files, &target, error, errorSize)) return false;
  if (target.kind) {
    FormatText(error, errorSize, "%s: is %s, not a regular file; left as it is",
               ShownPath(path).text, target.kind);
    return false;
  }
  if (target.readOnly) {
    FormatText(error, errorSize, "%s: is %s; left as it is", ShownPath(path).text, target.readOnly);
    return false;
  }
  const char* outcome = target.exists ? "the old file is left as it was" : "nothing was written";
  if (!SplitSaveTarget(files)) {
    FormatText(error, errorSize, "%s: no memory to save it; %s", ShownPath(path).text, outcome);
    return false;
  }

  const InterruptsHeld held(files);
  RemoveLeftBehind(files);
  if (!CreateTemporary(files)) {
    Explain(error, errorSize, path, "cannot create a temporary file beside it", LastSaveFailure(),
            TemporaryFailureTellsOutcome ? outcome : nullptr);
    return false;
  }
  if (!bytes) {
    CloseTemporary(files);
    RemoveTemporary(files);
    return true;
  }
  bool saved =
      KeepPermissions(files) && WriteTemporary(files, bytes, size) && FlushTemporary(files);
  unsigned long failure = LastSaveFailure();
  if (!CloseTemporary(files) && saved) {
    saved = false;
    failure = LastSaveFailure();
  }
  if (saved && !MoveTemporaryOver(files)) {
    saved = false;
    failure = LastSaveFailure();
  }
  if (!saved) {
    RemoveTemporary(files);
    Explain(error, errorSize, path, "cannot save it", failure, outcome);
  }
  return saved;
}

}  // namespace

bool ReplaceFileContents(const char* path, const void* bytes, size_t size, char* error,
                         size_t errorSize) {
  return !RefusedEmptyPath(path, error, errorSize) &&
         SaveOrCheck(path, bytes ? bytes : "", size, error, errorSize);  // empty from any pointer
}

bool CheckFileReplaceable(const char* path, char* error, size_t errorSize) {
  return !RefusedEmptyPath(path, error, errorSize) &&
         SaveOrCheck(path, nullptr, 0, error, errorSize);
}
