// Coverage-guided fuzzing: the runs' order, what they reached, the corpus and its folder.
#include "channel-host/fuzz/fuzz_guide.h"

#include <stdio.h>
#include <string.h>

#include "channel-host/fuzz/corpus_folder.h"
#include "channel-host/fuzz/fuzz_mutator.h"
#include "channel-host/fuzz/replay_file.h"
#include "veltrane/base/format_text.h"

namespace {

// The rule a corpus file names: its sequence held every rule.
const char CorpusRule[] = "held";

// A name for a corpus file from its steps, the same for the same sequence: corpus-HASH.replay.
void CorpusFileName(const FuzzSequence& sequence, char* room, size_t size) {
  uint64_t hash = 0xCBF29CE484222325ull ^ (sequence.stencilBuffer ? 1u : 0u);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(sequence.steps);
  for (size_t i = 0; i < sizeof(FuzzStep) * static_cast<size_t>(sequence.count); ++i) {
    hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  }
  FormatText(room, size, "corpus-%08lx%08lx.replay", static_cast<unsigned long>(hash >> 32),
             static_cast<unsigned long>(hash & 0xFFFFFFFFu));
}

}  // namespace

FuzzGuide::FuzzGuide(const FuzzModuleFacts& facts, uint64_t seed, int stepLimit, const char* folder)
    : facts(facts), random(seed ^ 0x5DEECE66Dull), stepLimit(stepLimit), folder(folder) {}

FuzzGuide::~FuzzGuide() {
  delete[] queued;
}

void FuzzGuide::Found(const char* name, void* context) {
  FuzzGuide& guide = *static_cast<FuzzGuide*>(context);
  const size_t length = strlen(guide.folder) + strlen(name) + 2;
  char* path = new char[length];
  FormatText(path, length, "%s/%s", guide.folder, name);
  if (guide.queuedCount == guide.queuedRoom) {
    const int grown = guide.queuedRoom ? guide.queuedRoom * 2 : 16;
    FuzzSequence* more = new FuzzSequence[grown];
    for (int i = 0; i < guide.queuedCount; ++i) more[i] = guide.queued[i];
    delete[] guide.queued;
    guide.queued = more;
    guide.queuedRoom = grown;
  }
  char rule[32];
  char error[MessageRoom];
  FuzzSequence& sequence = guide.queued[guide.queuedCount];
  if (ReadReplayFile(path, guide.facts, sequence, rule, sizeof rule, error, sizeof error)) {
    if (sequence.count > guide.stepLimit) sequence.count = guide.stepLimit;
    sequence.grown = true;
    ++guide.queuedCount;
  } else {
    fprintf(stderr, "channel-host: --corpus: skipped %s\n", error);
  }
  delete[] path;
}

bool FuzzGuide::OpenFolder(char* error, size_t errorSize) {
  if (!folder) return true;
  if (!MakeCorpusFolder(folder, error, errorSize)) return false;
  return ListReplayFiles(folder, Found, this, error, errorSize);
}

bool FuzzGuide::Next(FuzzSequence& sequence) {
  if (queuedNext < queuedCount) {
    sequence = queued[queuedNext++];
    return true;
  }
  // One run in four stays a fresh one from the seed, for what the corpus does not lead to.
  if (!corpus.Size() || random.OneIn(4)) return false;
  MutateFuzzSequence(random, corpus, facts, stepLimit, sequence);
  sequence.grown = true;
  return true;
}

bool FuzzGuide::Held(const FuzzSequence& sequence, const FuzzRunEnding& ending, char* error,
                     size_t errorSize) {
  if (!ending.coverage || !corpus.Learn(sequence, *ending.coverage)) return true;
  if (!folder) return true;
  char name[48];
  CorpusFileName(sequence, name, sizeof name);
  const size_t length = strlen(folder) + sizeof name + 2;
  char* path = new char[length];
  FormatText(path, length, "%s/%s", folder, name);
  const bool written =
      WriteReplayFile(path, sequence, nullptr, CorpusRule, facts, error, errorSize);
  delete[] path;
  return written;
}

void FuzzGuide::Describe(char* room, size_t size) const {
  FormatText(room, size, "edges %lu of %lu, corpus %d",
             static_cast<unsigned long>(corpus.EdgesReached()),
             static_cast<unsigned long>(corpus.EdgeCount()), corpus.Size());
}
