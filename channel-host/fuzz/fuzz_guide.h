// Coverage-guided fuzzing, for a module that carries coverage: which sequence runs next (the
// corpus folder's first, then, once the corpus holds any, mostly ones grown from it), what each
// run that held reached, and the corpus kept, in --corpus's folder too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "channel-host/fuzz/fuzz_corpus.h"
#include "channel-host/fuzz/fuzz_jobs.h"
#include "channel-host/fuzz/fuzz_random.h"
#include "veltrane/base/shown_text.h"

class FuzzGuide {
 public:
  // `folder`: --corpus's, or null.
  FuzzGuide(const FuzzModuleFacts& facts, uint64_t seed, int stepLimit, const char* folder);
  ~FuzzGuide();
  FuzzGuide(const FuzzGuide&) = delete;
  FuzzGuide& operator=(const FuzzGuide&) = delete;

  // Makes the folder when it is not there and reads its replay files, to run first; a file that
  // is not one of this module's is skipped with a line on standard error. False, with why, when
  // the folder cannot be made or read.
  bool OpenFolder(char* error, size_t errorSize);
  // The next run's sequence when the guide has one; false for a fresh one from the seed.
  bool Next(FuzzSequence& sequence);
  // What a run that held reached. False, with why in `error`, when its sequence was new and
  // could not be written to the folder.
  bool Held(const FuzzSequence& sequence, const FuzzRunEnding& ending, char* error,
            size_t errorSize);
  bool Covered() const { return corpus.Covered(); }
  // "edges 31 of 40, corpus 12".
  void Describe(char* room, size_t size) const;
  const FuzzCorpus& Corpus() const { return corpus; }

 private:
  static void Found(const char* name, void* context);

  const FuzzModuleFacts& facts;
  FuzzRandom random;
  int stepLimit;
  const char* folder;
  FuzzCorpus corpus;
  FuzzSequence* queued = nullptr;  // the folder's sequences, run first
  int queuedCount = 0;
  int queuedRoom = 0;
  int queuedNext = 0;
};
