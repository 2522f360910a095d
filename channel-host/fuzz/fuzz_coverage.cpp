// A run's coverage in its process: the module's counters and comparisons read after the run,
// what is new kept and told, and the report's bytes.
#include "channel-host/fuzz/fuzz_coverage.h"

#include <stdlib.h>
#include <string.h>

namespace {

const uint32_t CompareBits = 1u << 16;

uint32_t Bucket(uint8_t count) {
  if (count < 4) return count - 1u;
  if (count < 8) return 3;
  if (count < 16) return 4;
  if (count < 32) return 5;
  if (count < 128) return 6;
  return 7;
}

uint32_t CompareHash(const ModuleCompare& compare) {
  // A constant is told once, whatever it was compared with.
  const uint64_t right = compare.constant ? 0 : compare.right;
  uint64_t hash =
      compare.left * 0x9E3779B97F4A7C15ull ^ right * 0xC2B2AE3D27D4EB4Full ^ compare.width;
  hash ^= hash >> 31;
  return static_cast<uint32_t>(hash) & (CompareBits - 1);
}

bool TestAndSet(unsigned char* bits, uint32_t index) {
  const unsigned char mask = static_cast<unsigned char>(1u << (index & 7));
  const bool was = (bits[index >> 3] & mask) != 0;
  bits[index >> 3] |= mask;
  return was;
}

void Put32(unsigned char* bytes, uint32_t value) {
  for (int b = 0; b < 4; ++b) bytes[b] = static_cast<unsigned char>(value >> (8 * b));
}

uint32_t Get32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

size_t EncodeCoverage(const FuzzCoverageReport& report, unsigned char* bytes) {
  Put32(bytes, report.edgeCount);
  Put32(bytes + 4, static_cast<uint32_t>(report.featureCount));
  Put32(bytes + 8, static_cast<uint32_t>(report.compareCount));
  size_t size = 12;
  for (int i = 0; i < report.featureCount; ++i, size += 4) Put32(bytes + size, report.features[i]);
  const size_t compares = static_cast<size_t>(report.compareCount) * sizeof(ModuleCompare);
  memcpy(bytes + size, report.compares, compares);
  return size + compares;
}

size_t DecodeCoverage(const unsigned char* bytes, size_t size, FuzzCoverageReport& report) {
  report.edgeCount = 0;
  report.featureCount = report.compareCount = 0;
  if (size < 12) return 0;
  const uint32_t features = Get32(bytes + 4), compares = Get32(bytes + 8);
  if (features > MaxReportedFeatures || compares > MaxReportedCompares) return 0;
  const size_t whole = 12 + features * 4 + compares * sizeof(ModuleCompare);
  if (size < whole) return 0;
  report.edgeCount = Get32(bytes);
  report.featureCount = static_cast<int>(features);
  report.compareCount = static_cast<int>(compares);
  for (uint32_t i = 0; i < features; ++i) report.features[i] = Get32(bytes + 12 + 4 * i);
  memcpy(report.compares, bytes + 12 + features * 4, compares * sizeof(ModuleCompare));
  return whole;
}

RunCoverage::~RunCoverage() {
  free(seenFeatures);
  free(seenCompares);
}

bool RunCoverage::Attach(const ChannelModule& module) {
  const ModuleCoverageEntry entry =
      reinterpret_cast<ModuleCoverageEntry>(FindModuleSymbol(module, ModuleCoverageExport));
  ModuleCoverage* found = entry ? entry() : nullptr;
  if (!found || found->layout != ModuleCoverageLayout || !found->counterCount) return false;
  seenFeatures = static_cast<unsigned char*>(calloc(found->counterCount, FeatureBuckets / 8));
  seenCompares = static_cast<unsigned char*>(calloc(CompareBits / 8, 1));
  if (!seenFeatures || !seenCompares) return false;
  coverage = found;
  return true;
}

void RunCoverage::Begin() {
  if (!coverage) return;
  memset(coverage->counters, 0, coverage->counterCount);
  memset(coverage->compares, 0, coverage->compareRoom * sizeof(ModuleCompare));
}

void RunCoverage::End(FuzzCoverageReport& report) {
  report.edgeCount = coverage ? coverage->counterCount : 0;
  report.featureCount = report.compareCount = 0;
  if (!coverage) return;
  for (uint32_t edge = 0; edge < coverage->counterCount; ++edge) {
    const uint8_t count = coverage->counters[edge];
    if (!count) continue;
    const uint32_t feature = edge * FeatureBuckets + Bucket(count);
    // One that finds no room stays untold, for a later run to tell.
    if (report.featureCount == MaxReportedFeatures) break;
    if (!TestAndSet(seenFeatures, feature)) report.features[report.featureCount++] = feature;
  }
  for (uint32_t i = 0; i < coverage->compareRoom && report.compareCount < MaxReportedCompares;
       ++i) {
    const ModuleCompare& compare = coverage->compares[i];
    if (compare.width && !TestAndSet(seenCompares, CompareHash(compare))) {
      report.compares[report.compareCount++] = compare;
    }
  }
}
