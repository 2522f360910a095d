// The replay file: a failing sequence written as text, and read back strictly for `fuzz --replay`.
#include "channel-host/fuzz/replay_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "channel-host/cli/whole_number.h"
#include "channel-host/fuzz/new_file.h"
#include "veltrane/base/file_replace.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file.h"
#include "veltrane/base/shown_text.h"

namespace {

// Written as the first line and compared whole on reading, so changing it makes files already
// written unreadable.
const char Heading[] = "channel-host fuzz replay 1";
// Characters allowed for a line, both in the buffer a file is built in and in the limit on a file
// read back.
const int LineRoom = 200;
// A replay file holds at most MaxFuzzSteps steps of a few dozen characters, and as many again
// before shrinking.
const unsigned long ReplayFileLimit = (2 * MaxFuzzSteps + 9) * LineRoom;
// fuzz-SEED.replay, then fuzz-SEED-2.replay and on to this.
const int MaxReplayNames = 100;

// A rule's name as the rules are named: lower-case letters, digits and '-'.
bool IsRuleName(const char* name, size_t ruleSize) {
  // A name of ruleSize characters or more is refused here, so the copy into rule is never cut
  // short: room for 8 takes at most 7 characters.
  const size_t length = strlen(name);
  if (length == 0 || length >= ruleSize) return false;
  for (const char* at = name; *at; ++at) {
    if (!((*at >= 'a' && *at <= 'z') || (*at >= '0' && *at <= '9') || *at == '-')) return false;
  }
  return true;
}

// One of the four lines before the steps, into `sequence` and `rule`; false with why.
bool ReadHeaderLine(int number, const char* line, FuzzSequence& sequence, char* rule,
                    size_t ruleSize, char* why, size_t whySize) {
  // Indexed by line number less one. The first is empty because the heading is compared whole, not
  // by its start.
  const char* const starts[] = {"", "seed ", "stencil-buffer ", "rule "};
  const size_t startLength = strlen(starts[number - 1]);
  const bool started = number > 1 && !strncmp(line, starts[number - 1], startLength);
  // Means something only when started is true, so each case tests that before reading it.
  const char* word = line + startLength;
  const ShownText shown(line);
  switch (number) {
    case 1:
      if (!strcmp(line, Heading)) return true;
      FormatText(why, whySize, "not a replay file (it starts \"%s\")", shown.text);
      return false;
    case 2: {
      unsigned long seed = 0;
      if (started && ReadWholeNumber(word, 0xFFFFFFFFUL, &seed)) {
        sequence.seed = seed;
        return true;
      }
      // A line with the right start and a bad number is told apart from a line that is no seed
      // line at all.
      if (started) {
        FormatText(why, whySize, "seed %s is not 0 to 4294967295", ShownText(word).text);
      } else {
        FormatText(why, whySize, "needs \"seed N\", not \"%s\"", shown.text);
      }
      return false;
    }
    case 3:
      sequence.stencilBuffer = started && !strcmp(word, "yes");
      if (started && (!strcmp(word, "yes") || !strcmp(word, "no"))) return true;
      FormatText(why, whySize, "needs \"stencil-buffer yes\" or \"no\", not \"%s\"", shown.text);
      return false;
    default:
      if (started && IsRuleName(word, ruleSize)) {
        FormatText(rule, ruleSize, "%s", word);
        return true;
      }
      FormatText(why, whySize, "needs \"rule NAME\" (letters, digits and -), not \"%s\"",
                 shown.text);
      return false;
  }
}

}  // namespace

namespace {

// Compares the steps field by field up to count, so padding and unused steps do not matter. The
// seed and the stencil buffer are not compared. A field added to FuzzStep must be added here, or
// steps that differ in it pass as the same.
bool SameSteps(const FuzzSequence& one, const FuzzSequence& other) {
  if (one.count != other.count) return false;
  for (int i = 0; i < one.count; ++i) {
    const FuzzStep &a = one.steps[i], &b = other.steps[i];
    if (a.operation != b.operation || a.instance != b.instance || a.source != b.source ||
        a.slot != b.slot || a.value != b.value || a.flag != b.flag || a.at != b.at) {
      return false;
    }
  }
  return true;
}

// The steps a line each, after `prefix`, at `*used` in `text`.
void AppendSteps(const FuzzSequence& sequence, const FuzzModuleFacts& facts, const char* prefix,
                 char* text, size_t room, size_t* used) {
  for (int i = 0; i < sequence.count; ++i) {
    FormatText(text + *used, room - *used, "%s", prefix);
    *used += strlen(text + *used);
    // One byte less than is left, kept for the newline: with 200 left the step gets 199, its text
    // ends at 198 at most, the newline goes there and the new terminator at 199.
    FormatFuzzStep(sequence.steps[i], facts, text + *used, room - *used - 1);
    *used += strlen(text + *used);
    // The newline overwrites the terminator, so a new one is set for the strlen of the next round.
    text[(*used)++] = '\n';
    text[*used] = '\0';
  }
}

// The file's text, owned by the caller; null when there is no memory for it.
char* ReplayText(const FuzzSequence& sequence, const FuzzSequence* unshrunk, const char* rule,
                 const FuzzModuleFacts& facts, size_t* used) {
  // A sequence that shrinking did not change is not written twice.
  if (unshrunk && SameSteps(*unshrunk, sequence)) unshrunk = nullptr;
  // The 8 spare lines cover the header, and the 1 covers the line announcing the unshrunk steps.
  // For 3 steps shrunk from 87 that is (11 + 88) * 200 = 19800 bytes.
  const size_t room = static_cast<size_t>(sequence.count + 8) * LineRoom +
                      (unshrunk ? static_cast<size_t>(unshrunk->count + 1) * LineRoom : 0);
  char* text = static_cast<char*>(malloc(room));
  if (!text) return nullptr;
  // These four lines must keep the order in which ReadHeaderLine expects them, since it goes by
  // line number.
  FormatText(text, room, "%s\nseed %lu\nstencil-buffer %s\nrule %s\n", Heading,
             static_cast<unsigned long>(sequence.seed), sequence.stencilBuffer ? "yes" : "no",
             rule);
  *used = strlen(text);
  AppendSteps(sequence, facts, "", text, room, used);
  if (unshrunk) {
    FormatText(text + *used, room - *used, "# before shrinking, %d steps:\n", unshrunk->count);
    *used += strlen(text + *used);
    // The prefix makes each of these lines one that ReadReplayFile skips.
    AppendSteps(*unshrunk, facts, "# ", text, room, used);
  }
  return text;
}

}  // namespace

bool WriteReplayFile(const char* path, const FuzzSequence& sequence, const FuzzSequence* unshrunk,
                     const char* rule, const FuzzModuleFacts& facts, char* error,
                     size_t errorSize) {
  size_t used = 0;
  char* text = ReplayText(sequence, unshrunk, rule, facts, &used);
  if (!text) {
    FormatText(error, errorSize, "no memory for the replay file %s", ShownPath(path).text);
    return false;
  }
  const bool written = ReplaceFileContents(path, text, used, error, errorSize);
  free(text);
  return written;
}

bool WriteNewReplayFile(const FuzzSequence& sequence, const FuzzSequence* unshrunk,
                        const char* rule, const FuzzModuleFacts& facts, char* path, size_t pathSize,
                        char* error, size_t errorSize) {
  const unsigned long seed = static_cast<unsigned long>(sequence.seed);
  size_t used = 0;
  char* text = ReplayText(sequence, unshrunk, rule, facts, &used);
  if (!text) {
    FormatText(error, errorSize, "no memory for the replay file fuzz-%lu.replay", seed);
    return false;
  }
  // Starts as taken so that the loop is entered; written or failed ends it, so a folder that
  // cannot be written to is tried only once.
  NewFileOutcome outcome = NewFileNameTaken;
  for (int n = 1; n <= MaxReplayNames && outcome == NewFileNameTaken; ++n) {
    if (n == 1) {
      FormatText(path, pathSize, "fuzz-%lu.replay", seed);
    } else {
      FormatText(path, pathSize, "fuzz-%lu-%d.replay", seed, n);
    }
    // Each try leaves its name in path, so after success path holds the name that was used.
    outcome = WriteNewFile(path, text, used, error, errorSize);
  }
  free(text);
  // After NewFileFailed the reason from WriteNewFile stands; a taken name left none, so it is
  // given here.
  if (outcome == NewFileNameTaken) {
    FormatText(error, errorSize,
               "fuzz-%lu.replay to fuzz-%lu-%d.replay are all taken: no replay file written "
               "(--save-replay FILE names one)",
               seed, seed, MaxReplayNames);
  }
  return outcome == NewFileWritten;
}

bool ReadReplayFile(const char* path, const FuzzModuleFacts& facts, FuzzSequence& sequence,
                    char* rule, size_t ruleSize, char* error, size_t errorSize) {
  WholeFile file;
  if (!file.Read(path, ReplayFileLimit, error, errorSize)) return false;
  const unsigned long size = file.Size();
  char* text = file.Text();
  sequence = FuzzSequence();
  rule[0] = '\0';
  bool valid = memchr(text, '\0', size) == nullptr;
  int lineNumber = 0;
  char why[320] = "a NUL byte in the text";
  for (char* line = text; valid && *line;) {
    char* end = strchr(line, '\n');
    // Without a newline this is the last line: it is still read, and the loop ends after it.
    if (end) *end = '\0';
    const size_t length = strlen(line);
    // Drops the carriage return of a file saved with Windows line ends, which would otherwise
    // become part of the last word.
    if (length && line[length - 1] == '\r') line[length - 1] = '\0';
    ++lineNumber;
    // The header goes by position, so a blank line or a '#' line among the first four is an error,
    // not skipped.
    if (lineNumber <= 4) {
      valid = ReadHeaderLine(lineNumber, line, sequence, rule, ruleSize, why, sizeof why);
    } else if (line[0] && line[0] != '#') {
      // Tested before the step is parsed: with the array full, the && below keeps count from
      // growing and nothing is written past the end. The reason is filled in beforehand and is
      // used only if valid turns false.
      valid = sequence.count < MaxFuzzSteps;
      FormatText(why, sizeof why, "more than %d steps", MaxFuzzSteps);
      valid =
          valid && ParseFuzzStep(line, facts, &sequence.steps[sequence.count++], why, sizeof why);
    }
    if (!end) break;
    line = end + 1;
  }
  // Four good header lines with no step after them are accepted, as a sequence of count 0.
  if (valid && lineNumber < 4) {
    valid = false;
    FormatText(why, sizeof why, "the file ends before its steps");
  }
  if (!valid)
    FormatText(error, errorSize, "%s, line %d: %s", ShownPath(path).text, lineNumber, why);
  return valid;
}
