// The files a command was given, checked before its work starts: every path is one the system
// takes, and every output could be saved now and is neither an input nor another output, so
// that a wrong path costs no run and no output replaces what the command reads.
#pragma once

struct NamedFile {
  const char* role;  // how the line names it: "--junit", "the module", "the file of --load"
  const char* path;  // null when it was not given
  // For an input: the output that may rewrite it in place, which the command sees to.
  const char* rewrittenBy = nullptr;
};

// False, after one line on standard error naming the path whole and what is wrong with it.
bool GivenFilesUsable(const NamedFile* outputs, int outputCount, const NamedFile* inputs,
                      int inputCount);
