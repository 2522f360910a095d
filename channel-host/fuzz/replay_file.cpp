#include "replay_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../../veltrane/file_replace.h"
#include "../../veltrane/format_text.h"
#include "../../veltrane/input_file.h"

namespace {

const char Heading[] = "channel-host fuzz replay 1";
const int LineRoom = 200;
// A replay file holds at most MaxFuzzSteps lines of a few dozen characters.
const unsigned long ReplayFileLimit = (MaxFuzzSteps + 8) * LineRoom;

}  // namespace

bool WriteReplayFile(const char* path, const FuzzSequence& sequence, const char* rule,
                     const FuzzModuleFacts& facts, char* error, size_t errorSize) {
  const size_t room = static_cast<size_t>(sequence.count + 8) * LineRoom;
  char* text = static_cast<char*>(malloc(room));
  if (!text) {
    FormatText(error, errorSize, "no memory for the replay file %s", path);
    return false;
  }
  FormatText(text, room, "%s\nseed %lu\nstencil-buffer %s\nrule %s\n", Heading,
             static_cast<unsigned long>(sequence.seed), sequence.stencilBuffer ? "yes" : "no",
             rule);
  size_t used = strlen(text);
  for (int i = 0; i < sequence.count; ++i) {
    FormatFuzzStep(sequence.steps[i], facts, text + used, room - used - 1);
    used += strlen(text + used);
    text[used++] = '\n';
    text[used] = '\0';
  }
  const bool written = ReplaceFileContents(path, text, used, error, errorSize);
  free(text);
  return written;
}

bool ReadReplayFile(const char* path, const FuzzModuleFacts& facts, FuzzSequence& sequence,
                    char* rule, size_t ruleSize, char* error, size_t errorSize) {
  InputFile file;
  if (!file.Open(path, ReplayFileLimit, error, errorSize)) return false;
  const unsigned long size = file.Size();
  char* text = static_cast<char*>(malloc(size + 1));
  if (!text || !file.Read(text, size)) {
    free(text);
    FormatText(error, errorSize, "%s: cannot be read", path);
    return false;
  }
  text[size] = '\0';
  sequence = FuzzSequence();
  rule[0] = '\0';
  bool valid = memchr(text, '\0', size) == nullptr;
  int lineNumber = 0;
  char why[160] = "a NUL byte in the text";
  unsigned long seed = 0;
  char answer[8] = "";
  char named[32] = "";
  for (char* line = text; valid && *line;) {
    char* end = strchr(line, '\n');
    if (end) *end = '\0';
    const size_t length = strlen(line);
    if (length && line[length - 1] == '\r') line[length - 1] = '\0';
    ++lineNumber;
    char rest[2];
    if (lineNumber == 1) {
      valid = !strcmp(line, Heading);
      FormatText(why, sizeof why, "not a replay file (it starts \"%.40s\")", line);
    } else if (lineNumber == 2) {
      valid = sscanf(line, "seed %lu%1s", &seed, rest) == 1;
      sequence.seed = seed;
      FormatText(why, sizeof why, "needs \"seed N\", not \"%.40s\"", line);
    } else if (lineNumber == 3) {
      valid = sscanf(line, "stencil-buffer %7s%1s", answer, rest) == 1 &&
              (!strcmp(answer, "yes") || !strcmp(answer, "no"));
      sequence.stencilBuffer = !strcmp(answer, "yes");
      FormatText(why, sizeof why, "needs \"stencil-buffer yes\" or \"no\", not \"%.40s\"", line);
    } else if (lineNumber == 4) {
      valid = sscanf(line, "rule %31s%1s", named, rest) == 1;
      FormatText(rule, ruleSize, "%s", named);
      FormatText(why, sizeof why, "needs \"rule NAME\", not \"%.40s\"", line);
    } else if (line[0]) {
      valid = sequence.count < MaxFuzzSteps;
      FormatText(why, sizeof why, "more than %d steps", MaxFuzzSteps);
      valid =
          valid && ParseFuzzStep(line, facts, &sequence.steps[sequence.count++], why, sizeof why);
    }
    if (!end) break;
    line = end + 1;
  }
  free(text);
  if (valid && lineNumber < 4) {
    valid = false;
    FormatText(why, sizeof why, "the file ends before its steps");
  }
  if (!valid) FormatText(error, errorSize, "%s, line %d: %s", path, lineNumber, why);
  return valid;
}
