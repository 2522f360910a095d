// The coverage runtime compiled into a module built with CHANNEL_MODULE_COVERAGE: the callbacks
// of the compiler's edge counters and comparison tracing, kept in the module and handed to the
// host by ChannelModuleCoverage alone. It calls nothing outside the module (no import on
// Windows) and is itself built without coverage.
#include <stddef.h>
#include <stdint.h>

#include "host/module_coverage.h"

#if defined(_WIN32)
// The linker sorts the sections of one name by what follows '$': the module's counters
// (.SCOV$CM) fall between these two, which the compiler's start-up code names too.
extern "C" __attribute__((section(".SCOV$CA"))) uint8_t __start___sancov_cntrs[1] = {0};
extern "C" __attribute__((section(".SCOV$CZ"))) uint8_t __stop___sancov_cntrs[1] = {0};
#define COVERAGE_EXPORT __declspec(dllexport)
#define COUNTERS_BEGIN (__start___sancov_cntrs + 1)
#else
// The linker's bounds of the counters' section in this module alone (hidden).
extern "C" __attribute__((weak, visibility("hidden"))) uint8_t __start___sancov_cntrs[];
extern "C" __attribute__((weak, visibility("hidden"))) uint8_t __stop___sancov_cntrs[];
#define COVERAGE_EXPORT __attribute__((visibility("default")))
#define COUNTERS_BEGIN __start___sancov_cntrs
// Everything here but the accessor is the module's own: its memcmp must not stand in for the
// process's, nor the process's for its.
#pragma GCC visibility push(hidden)
#endif

namespace {

const uint32_t CompareRoom = 1024;
ModuleCompare compares[CompareRoom];
ModuleCoverage coverage;

void Compared(uint64_t left, uint64_t right, uint32_t width, uint32_t constant) {
  if (left == right) return;
  // A constant's comparisons share one entry, whatever they were compared with; other pairs in
  // either order land in the same place.
  const uint64_t low = constant || left < right ? left : right;
  const uint64_t high = constant ? 0 : left < right ? right : left;
  uint64_t hash = (low * 0x9E3779B97F4A7C15ull) ^ (high + 0x632BE59BD9B4E019ull) ^ width;
  hash ^= hash >> 29;
  ModuleCompare& entry = compares[static_cast<uint32_t>(hash) & (CompareRoom - 1)];
  entry.left = left;
  entry.right = right;
  entry.width = width;
  entry.constant = constant;
}

// The first up-to-8 bytes where two texts differ, from their first difference on.
void ComparedBytes(const unsigned char* left, const unsigned char* right, size_t size) {
  size_t first = 0;
  while (first < size && left[first] == right[first]) ++first;
  if (first == size) return;
  // Whole from the start where the texts are short: the value a setting's block would hold.
  const size_t from = size <= 8 ? 0 : first;
  uint64_t a = 0, b = 0;
  uint32_t width = 0;
  for (size_t i = from; i < size && width < 8; ++i, ++width) {
    a |= static_cast<uint64_t>(left[i]) << (8 * width);
    b |= static_cast<uint64_t>(right[i]) << (8 * width);
  }
  Compared(a, b, width, 0);
}

size_t TextLength(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length]) ++length;
  return length;
}

}  // namespace

extern "C" {

COVERAGE_EXPORT ModuleCoverage* ChannelModuleCoverage() {
  coverage.layout = ModuleCoverageLayout;
  coverage.counters = COUNTERS_BEGIN;
  coverage.counterCount = __stop___sancov_cntrs > COUNTERS_BEGIN
                              ? static_cast<uint32_t>(__stop___sancov_cntrs - COUNTERS_BEGIN)
                              : 0;
  coverage.compareRoom = CompareRoom;
  coverage.compares = compares;
  return &coverage;
}

// The bounds are read from the section itself, on both sides.
void __sanitizer_cov_8bit_counters_init(uint8_t*, uint8_t*) {}

// One callback for each width, of variable and of constant operands alike.
#define COMPARE_CALLBACK(name, type, width, constant) \
  void name(type a, type b) {                         \
    Compared(a, b, width, constant);                  \
  }
COMPARE_CALLBACK(__sanitizer_cov_trace_cmp1, uint8_t, 1, 0)
COMPARE_CALLBACK(__sanitizer_cov_trace_cmp2, uint16_t, 2, 0)
COMPARE_CALLBACK(__sanitizer_cov_trace_cmp4, uint32_t, 4, 0)
COMPARE_CALLBACK(__sanitizer_cov_trace_cmp8, uint64_t, 8, 0)
COMPARE_CALLBACK(__sanitizer_cov_trace_const_cmp1, uint8_t, 1, 1)
COMPARE_CALLBACK(__sanitizer_cov_trace_const_cmp2, uint16_t, 2, 1)
COMPARE_CALLBACK(__sanitizer_cov_trace_const_cmp4, uint32_t, 4, 1)
COMPARE_CALLBACK(__sanitizer_cov_trace_const_cmp8, uint64_t, 8, 1)
#undef COMPARE_CALLBACK

// cases[0]: how many; cases[1]: the width in bits; then the case values.
void __sanitizer_cov_trace_switch(uint64_t value, uint64_t* cases) {
  const uint32_t width = static_cast<uint32_t>(cases[1] / 8);
  for (uint64_t i = 0; i < cases[0]; ++i) Compared(cases[2 + i], value, width ? width : 8, 1);
}

// The module's comparisons of bytes and texts, which the build sends here in place of the C
// runtime's: each notes its operands, then compares as the C runtime does.
int memcmp(const void* left, const void* right, size_t size) {
  const unsigned char* a = static_cast<const unsigned char*>(left);
  const unsigned char* b = static_cast<const unsigned char*>(right);
  ComparedBytes(a, b, size);
  for (size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

#if !defined(_WIN32)
// What the compiler makes of a memcmp whose result is only tested against zero.
int bcmp(const void* left, const void* right, size_t size) {
  return memcmp(left, right, size);
}
#endif

int strncmp(const char* left, const char* right, size_t limit) {
  const size_t a = TextLength(left, limit), b = TextLength(right, limit);
  // Up to the shorter text's end, its terminator included when within the limit.
  const size_t shorter = a < b ? a : b;
  const size_t size = shorter + (shorter < limit ? 1 : 0);
  return memcmp(left, right, size);
}

int strcmp(const char* left, const char* right) {
  return strncmp(left, right, static_cast<size_t>(-1));
}

}  // extern "C"

#if !defined(_WIN32)
#pragma GCC visibility pop
#endif
