// The process's file-creation mask, read by setting it and setting it back.
#include "channel-host/harness/host_state/file_mask.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/stat.h>
#endif

unsigned FileCreationMask() {
#if defined(_WIN32)
  const int mask = _umask(0);
  _umask(mask);
#else
  const mode_t mask = umask(0);
  umask(mask);
#endif
  return static_cast<unsigned>(mask);
}
