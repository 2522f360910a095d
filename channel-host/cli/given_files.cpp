// A command's input and output paths, checked usable and distinct before its work starts.
#include "channel-host/cli/given_files.h"

#include <stdio.h>
#include <string.h>

#include "channel-host/cli/file_identity.h"
#include "veltrane/base/file_replace.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

// A path longer than the system takes is named here, whole: no message room holds it.
bool TooLong(const NamedFile& file) {
  // A path that was not given counts as length 0 and passes; one of exactly PathLimit bytes passes
  // too.
  const size_t length = file.path ? strlen(file.path) : 0;
  if (length <= PathLimit) return false;
  fprintf(stderr,
          "channel-host: %s: is %lu bytes long, longer than any path the system takes (%lu)\n",
          ShownPath(file.path).text, static_cast<unsigned long>(length),
          static_cast<unsigned long>(PathLimit));
  return true;
}

bool Refused(const char* message) {
  fprintf(stderr, "channel-host: %s\n", message);
  return false;
}

}  // namespace

// Checks run from cheap to costly and stop at the first failure, so just one line is printed:
// lengths, then clashes between files, then whether each output can be replaced.
bool GivenFilesUsable(const NamedFile* outputs, int outputCount, const NamedFile* inputs,
                      int inputCount) {
  // Lengths go first so that the comparisons and the messages built in error never meet an
  // overlong path.
  for (int i = 0; i < inputCount; ++i) {
    if (TooLong(inputs[i])) return false;
  }
  for (int i = 0; i < outputCount; ++i) {
    if (TooLong(outputs[i])) return false;
  }
  char error[MessageRoom];
  for (int i = 0; i < outputCount; ++i) {
    const NamedFile& output = outputs[i];
    if (!output.path) continue;
    for (int j = 0; j < inputCount; ++j) {
      const char* rewriter = inputs[j].rewrittenBy;
      // The exemption holds for one output role only: an input whose rewrittenBy is "--save" may
      // share its file with --save, while any other output naming that file is still refused.
      if (rewriter && strcmp(rewriter, output.role) == 0) continue;
      if (!inputs[j].path || !NameSameFile(output.path, inputs[j].path)) continue;
      FormatText(error, sizeof error, "%s %s is %s: an output may not replace an input",
                 output.role, ShownPath(output.path).text, inputs[j].role);
      return Refused(error);
    }
    // Looking back only at earlier outputs compares each pair once: for three outputs, 1 with 0,
    // then 2 with 0 and 1.
    for (int j = 0; j < i; ++j) {
      if (!outputs[j].path || !NameSameFile(output.path, outputs[j].path)) continue;
      FormatText(error, sizeof error, "%s %s is also the file of %s: each output needs its own",
                 output.role, ShownPath(output.path).text, outputs[j].role);
      return Refused(error);
    }
  }
  // Left until every clash is ruled out; the callee's reason in error is printed as it stands.
  for (int i = 0; i < outputCount; ++i) {
    if (outputs[i].path && !CheckFileReplaceable(outputs[i].path, error, sizeof error)) {
      return Refused(error);
    }
  }
  return true;
}
