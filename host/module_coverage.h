// What a module built with CHANNEL_MODULE_COVERAGE hands the host through its one export,
// ChannelModuleCoverage: the counters of its own edges and the operands of its own comparisons,
// both kept in the module. `channel-host fuzz` reads them after each run, in the run's process,
// and clears them before the next.
#pragma once

#include <stdint.h>

// The operands of one comparison the module's code made that did not hold, and their width in
// bytes (1, 2, 4 or 8; a memcmp's or strcmp's first differing bytes as up to 8 bytes). Where one
// is a constant of the code, it is `left`, and the table keeps one entry a constant.
struct ModuleCompare {
  uint64_t left;
  uint64_t right;
  uint32_t width;
  uint32_t constant;  // 1: `left` is a constant of the code
};

inline constexpr uint32_t ModuleCoverageLayout = 1;

struct ModuleCoverage {
  uint32_t layout;  // ModuleCoverageLayout
  uint32_t counterCount;
  uint8_t* counters;  // one an edge, counting up and wrapping
  uint32_t compareRoom;
  ModuleCompare* compares;  // a table by the operands' hash: what a run compared, distinct
};

// The export's name, and its type: a function of the module, called in the host's process.
inline constexpr char ModuleCoverageExport[] = "ChannelModuleCoverage";
extern "C" {
typedef ModuleCoverage* (*ModuleCoverageEntry)();
}
