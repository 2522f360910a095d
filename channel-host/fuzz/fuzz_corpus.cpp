// The corpus of a coverage-guided fuzzing: the features reached, the sequences that reached them
// first, and the comparisons' operands.
#include "channel-host/fuzz/fuzz_corpus.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Past these the corpus and the operands keep what they have: enough for a module's own code.
const int MaxCorpus = 1 << 14;
const int MaxOperands = 1 << 11;
const int RecentOperands = 16;
const uint32_t OperandHashBits = 1u << 16;

}  // namespace

FuzzCorpus::~FuzzCorpus() {
  for (int i = 0; i < count; ++i) delete[] entries[i].steps;
  delete[] entries;
  free(features);
  free(edges);
  for (Operands& operands : kept) {
    free(operands.values);
    free(operands.hashes);
  }
}

void FuzzCorpus::KeepOperand(Operands& operands, uint64_t value, uint32_t width) {
  uint64_t hash = (value + width) * 0x9E3779B97F4A7C15ull;
  hash ^= hash >> 29;
  const uint32_t bit = static_cast<uint32_t>(hash) & (OperandHashBits - 1);
  const unsigned char mask = static_cast<unsigned char>(1u << (bit & 7));
  if (operands.hashes[bit >> 3] & mask) return;
  operands.hashes[bit >> 3] |= mask;
  const int at = operands.count < MaxOperands ? operands.count++
                                              : static_cast<int>(replacing.Below(MaxOperands));
  ModuleCompare& entry = operands.values[at];
  entry = ModuleCompare();
  entry.left = value;
  entry.width = width;
}

const ModuleCompare& FuzzCorpus::DrawOperand(FuzzRandom& random) const {
  const Operands& from = !kept[1].count || (kept[0].count && !random.OneIn(4)) ? kept[0] : kept[1];
  // Half the time one of the latest: those of code the corpus has only just reached.
  const int latest = from.count < RecentOperands ? from.count : RecentOperands;
  if (random.OneIn(2)) {
    return from
        .values[from.count - 1 - static_cast<int>(random.Below(static_cast<unsigned>(latest)))];
  }
  return from.values[random.Below(static_cast<unsigned>(from.count))];
}

bool FuzzCorpus::Learn(const FuzzSequence& sequence, const FuzzCoverageReport& report) {
  if (!report.edgeCount) return false;
  if (!edgeCount) {
    features = static_cast<unsigned char*>(calloc(report.edgeCount, FeatureBuckets));
    edges = static_cast<unsigned char*>(calloc(report.edgeCount, 1));
    bool made = features && edges;
    for (Operands& operands : kept) {
      operands.values = static_cast<ModuleCompare*>(calloc(MaxOperands, sizeof(ModuleCompare)));
      operands.hashes = static_cast<unsigned char*>(calloc(OperandHashBits / 8, 1));
      made = made && operands.values && operands.hashes;
    }
    if (!made) return false;
    edgeCount = report.edgeCount;
  }
  if (report.edgeCount != edgeCount) return false;  // another module's: not ours to follow
  for (int i = 0; i < report.compareCount; ++i) {
    const ModuleCompare& compare = report.compares[i];
    // What a constant was compared with is the run's own value, not one to aim for.
    if (compare.constant) {
      KeepOperand(kept[0], compare.left, compare.width);
    } else {
      KeepOperand(kept[1], compare.left, compare.width);
      KeepOperand(kept[1], compare.right, compare.width);
    }
  }
  bool reachedNew = false;
  for (int i = 0; i < report.featureCount; ++i) {
    const uint32_t feature = report.features[i];
    if (feature >= edgeCount * FeatureBuckets || features[feature]) continue;
    features[feature] = 1;
    reachedNew = true;
    const uint32_t edge = feature / FeatureBuckets;
    if (!edges[edge]) {
      edges[edge] = 1;
      ++edgesReached;
    }
  }
  if (!reachedNew || count == MaxCorpus || sequence.count == 0) return reachedNew;
  if (count == room) {
    const int grown = room ? room * 2 : 64;
    CorpusEntry* more = new CorpusEntry[grown];
    if (entries) memcpy(more, entries, sizeof(CorpusEntry) * static_cast<size_t>(count));
    delete[] entries;
    entries = more;
    room = grown;
  }
  CorpusEntry& entry = entries[count++];
  entry.seed = sequence.seed;
  entry.stencilBuffer = sequence.stencilBuffer;
  entry.count = sequence.count;
  entry.steps = new FuzzStep[sequence.count];
  memcpy(entry.steps, sequence.steps, sizeof(FuzzStep) * static_cast<size_t>(sequence.count));
  return true;
}
