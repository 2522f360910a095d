// channel-host run as a user runs it, from a shell: its exit status and what it printed.
#pragma once

#include <string>

struct Outcome {
  int status;    // -1 when it did not exit by itself
  long peakKiB;  // the largest resident size of the program and what it started
  std::string out;
  std::string err;
};

std::string ReadAll(const std::string& path);

// Runs `channel-host ARGUMENTS` through the shell, after `shellPrefix` (such as "ulimit -f 2;"),
// with its output in scratch files named after `scratch`, which are removed again.
Outcome RunChannelHost(const std::string& arguments, const std::string& scratch,
                       const std::string& shellPrefix = "");
