// The comparison of a fuzz run's showing under two fills of fresh heap blocks, as validate's
// reads-written-memory makes it of its fixed calls.
#include "channel-host/fuzz/fuzz_fills.h"

#include <string.h>

#include "channel-host/harness/heap/guarded_heap.h"
#include "veltrane/base/format_text.h"

namespace {

// Every bit the other way, so that any bit read before it was written shows.
const unsigned char OtherFill = static_cast<unsigned char>(~DefaultFreshFill);

// The first step where `second` differs from `first`, or -1.
int FirstDifference(const FuzzShown& first, const FuzzShown& second) {
  const int count = first.count < second.count ? first.count : second.count;
  for (int i = 0; i < count; ++i) {
    if (first.steps[i] != second.steps[i]) return i;
  }
  return first.count == second.count ? -1 : count;
}

void FailAt(FuzzOutcome& outcome, int step) {
  outcome.failed = true;
  outcome.step = step;
  outcome.stepsRun = step + 1;
  FormatText(outcome.rule, sizeof outcome.rule, "reads-written-memory");
}

}  // namespace

void RunFuzzSequenceComparingFills(FuzzTarget& target, const FuzzSequence& sequence,
                                   FuzzTrace* trace, FuzzOutcome& outcome) {
  // Three showings of a sequence's steps: large for the Windows target's stack.
  FuzzShown* shown = new FuzzShown[3];
  RunFuzzSequence(target, sequence, trace, outcome, &shown[0]);
  if (!outcome.failed) {
    FuzzOutcome other, again;
    SetFreshBlockFill(OtherFill);
    RunFuzzSequence(target, sequence, nullptr, other, &shown[1]);
    SetFreshBlockFill(DefaultFreshFill);
    const int differs = other.failed ? other.stepsRun - 1 : FirstDifference(shown[0], shown[1]);
    shown[2].kept = differs;
    if (differs >= 0) RunFuzzSequence(target, sequence, nullptr, again, &shown[2]);
    // What differs between the two runs of one fill is the module's own doing (a count of
    // instances, a clock), not memory never written.
    const bool same = differs >= 0 && !again.failed && FirstDifference(shown[0], shown[2]) < 0;
    if (same && other.failed) {
      FailAt(outcome, differs);
      FormatText(outcome.observed, sizeof outcome.observed,
                 "with fresh heap memory 0x%02x the step broke %s: %s", OtherFill, other.rule,
                 other.observed);
    } else if (same) {
      // The first fill's Clear, kept by the run of that fill again; the other's by its run.
      shown[1].kept = differs;
      FuzzOutcome kept;
      SetFreshBlockFill(OtherFill);
      RunFuzzSequence(target, sequence, nullptr, kept, &shown[1]);
      SetFreshBlockFill(DefaultFreshFill);
      FailAt(outcome, differs);
      if (strcmp(shown[2].clear, shown[1].clear)) {
        FormatText(outcome.observed, sizeof outcome.observed,
                   "%s with fresh heap memory 0x%02x, %s with 0x%02x",
                   shown[2].clear[0] ? shown[2].clear : "no Clear", DefaultFreshFill,
                   shown[1].clear[0] ? shown[1].clear : "no Clear", OtherFill);
      } else {
        FormatText(outcome.observed, sizeof outcome.observed,
                   "the save gave other bytes with fresh heap memory 0x%02x than with 0x%02x",
                   DefaultFreshFill, OtherFill);
      }
    }
  }
  delete[] shown;
}
