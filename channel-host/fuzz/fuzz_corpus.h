// The corpus of a coverage-guided fuzzing: the sequences whose runs reached something no run
// before had, the edges reached so far, and the operands the module's comparisons were seen with.
#pragma once

#include <stdint.h>

#include "channel-host/fuzz/fuzz_coverage.h"
#include "channel-host/fuzz/fuzz_random.h"
#include "channel-host/fuzz/fuzz_steps.h"

struct CorpusEntry {
  uint64_t seed;  // of the sequence it was grown from
  bool stencilBuffer;
  int count;
  FuzzStep* steps;
};

class FuzzCorpus {
 public:
  FuzzCorpus() = default;
  ~FuzzCorpus();
  FuzzCorpus(const FuzzCorpus&) = delete;
  FuzzCorpus& operator=(const FuzzCorpus&) = delete;

  // What a run that held reached: true when it reached a feature no run had, and its sequence
  // (the steps run) is then kept. Its comparisons' operands are kept either way.
  bool Learn(const FuzzSequence& sequence, const FuzzCoverageReport& report);

  int Size() const { return count; }
  const CorpusEntry& Entry(int index) const { return entries[index]; }
  // Whether any run has told the module's coverage.
  bool Covered() const { return edgeCount != 0; }
  uint32_t EdgesReached() const { return edgesReached; }
  uint32_t EdgeCount() const { return edgeCount; }
  bool HasOperands() const { return kept[0].count || kept[1].count; }
  // A value a comparison was seen with (in `left`), and its width in bytes: three times in four a
  // constant of the code's where there are any, else what else was compared (addresses among
  // them, which are many and rarely what a setting needs).
  const ModuleCompare& DrawOperand(FuzzRandom& random) const;

 private:
  // Distinct values, each kind (0: constants, 1: the rest) to its room; past it, a new value
  // takes the place of one drawn at random.
  struct Operands {
    ModuleCompare* values;
    int count;
    unsigned char* hashes;  // a bit a hash of a kept value
  };
  void KeepOperand(Operands& operands, uint64_t value, uint32_t width);

  CorpusEntry* entries = nullptr;
  int count = 0;
  int room = 0;
  uint32_t edgeCount = 0;
  uint32_t edgesReached = 0;
  unsigned char* features = nullptr;  // a byte a feature: reached
  unsigned char* edges = nullptr;     // a byte an edge
  Operands kept[2] = {};
  FuzzRandom replacing{1};
};
