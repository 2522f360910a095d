// How far fuzzing has come, for whoever watches it: on a terminal one line rewritten in place,
// anywhere else a line every few seconds, so that a long run prints a few lines, not one a run.
#pragma once

#include <stddef.h>

class FuzzProgress {
 public:
  // `shown` false: nothing is printed (JSON, or every run's line instead).
  FuzzProgress(bool shown, double start);

  // After each batch of runs: the line, when it is due, with `coverage` ("; edges 31 of 40,
  // corpus 12", or empty) at its end.
  void Update(long runs, long steps, double now, const char* coverage = "");
  // Takes the line rewritten in place off the terminal, for what follows it.
  void End();

 private:
  bool shown;
  bool terminal;
  double start;
  double shownAt;
  size_t width = 0;  // of the line on the terminal
};
