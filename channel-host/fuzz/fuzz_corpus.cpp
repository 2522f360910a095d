// The corpus of a coverage-guided fuzzing: the features reached, the sequences that reached them
// first, and the comparisons' operands.
#include "channel-host/fuzz/fuzz_corpus.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Past these the corpus and the operands keep what they have: enough for a module's own code.
const int MaxCorpus = 1 << 14;
const int MaxOperands = 1 << 12;
const uint32_t OperandHashBits = 1u << 16;

}  // namespace

FuzzCorpus::~FuzzCorpus() {
  for (int i = 0; i < count; ++i) delete[] entries[i].steps;
  delete[] entries;
  free(features);
  free(edges);
  free(operands);
  free(operandHashes);
}

void FuzzCorpus::KeepOperand(uint64_t value, uint32_t width) {
  if (operandCount == MaxOperands) return;
  uint64_t hash = (value + width) * 0x9E3779B97F4A7C15ull;
  hash ^= hash >> 29;
  const uint32_t bit = static_cast<uint32_t>(hash) & (OperandHashBits - 1);
  const unsigned char mask = static_cast<unsigned char>(1u << (bit & 7));
  if (operandHashes[bit >> 3] & mask) return;
  operandHashes[bit >> 3] |= mask;
  ModuleCompare& kept = operands[operandCount++];
  kept = ModuleCompare();
  kept.left = value;
  kept.width = width;
}

bool FuzzCorpus::Learn(const FuzzSequence& sequence, const FuzzCoverageReport& report) {
  if (!report.edgeCount) return false;
  if (!edgeCount) {
    features = static_cast<unsigned char*>(calloc(report.edgeCount, FeatureBuckets));
    edges = static_cast<unsigned char*>(calloc(report.edgeCount, 1));
    operands = static_cast<ModuleCompare*>(calloc(MaxOperands, sizeof(ModuleCompare)));
    operandHashes = static_cast<unsigned char*>(calloc(OperandHashBits / 8, 1));
    if (!features || !edges || !operands || !operandHashes) return false;
    edgeCount = report.edgeCount;
  }
  if (report.edgeCount != edgeCount) return false;  // another module's: not ours to follow
  for (int i = 0; i < report.compareCount; ++i) {
    KeepOperand(report.compares[i].left, report.compares[i].width);
    // What a constant was compared with is the run's own value, not one to aim for.
    if (!report.compares[i].constant) {
      KeepOperand(report.compares[i].right, report.compares[i].width);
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
