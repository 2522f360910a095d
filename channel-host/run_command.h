// `channel-host run`: loads a module, builds one channel on the stand-in host and runs frames.
#pragma once

#include "run_options.h"

// Returns the process exit status: 0, or 2 after a one-line error on standard error.
int RunCommand(int count, char** arguments);
