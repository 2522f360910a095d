// Coverage of a module built for it (host/module_coverage.h), as fuzz follows it: in a run's
// process, what each run reached that no run of that process had, and the operands its
// comparisons saw; told to the parent after the run's outcome.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "host/module_coverage.h"
#include "veltrane/module_file/module_loader.h"

// A feature is an edge and how often a run took it, in the buckets 1, 2, 3, 4-7, 8-15, 16-31,
// 32-127 and 128 or more: edge * 8 + bucket.
inline constexpr uint32_t FeatureBuckets = 8;
inline constexpr int MaxReportedFeatures = 512;
inline constexpr int MaxReportedCompares = 64;

struct FuzzCoverageReport {
  uint32_t edgeCount;  // the module's; 0 when it carries no coverage
  int featureCount;
  int compareCount;
  uint32_t features[MaxReportedFeatures];
  ModuleCompare compares[MaxReportedCompares];
};

// The most bytes a report takes after a run's outcome.
inline constexpr size_t FuzzCoverageRoom =
    12 + MaxReportedFeatures * 4 + MaxReportedCompares * sizeof(ModuleCompare);
// Into `bytes` (FuzzCoverageRoom of room): its size.
size_t EncodeCoverage(const FuzzCoverageReport& report, unsigned char* bytes);
// From what a run's process sent; the bytes it took, or 0 with `report` empty when they are not
// a report.
size_t DecodeCoverage(const unsigned char* bytes, size_t size, FuzzCoverageReport& report);

// The module's coverage in a run's process.
class RunCoverage {
 public:
  RunCoverage() = default;
  ~RunCoverage();
  RunCoverage(const RunCoverage&) = delete;
  RunCoverage& operator=(const RunCoverage&) = delete;

  // Finds the module's export; false when it has none (or of another layout): then runs report
  // nothing.
  bool Attach(const ChannelModule& module);
  // Before a run: the module's counters and comparisons cleared.
  void Begin();
  // After it: what it reached new to this process, and the comparisons not told before.
  void End(FuzzCoverageReport& report);

 private:
  ModuleCoverage* coverage = nullptr;
  unsigned char* seenFeatures = nullptr;  // a bit a feature
  unsigned char* seenCompares = nullptr;  // a bit a hash of the operands
};
