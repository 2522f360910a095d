// Drives the module DLL as the host does: loaded by its file name from the host install, then
// called only through its entry points and its table of virtual operations. With a display, the
// clears are checked on a real Direct3D 9 device.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/windows/check.h"
#include "tests/windows/device_checks.h"
#include "tests/windows/journal_rule_checks.h"
#include "tests/windows/message_checks.h"
#include "tests/windows/table_checks.h"
#include "tests/windows/timing.h"
#include "veltrane/base/format_text.h"
#include "veltrane/journal/journal.h"
#include "veltrane/module_file/module_loader.h"

CheckCounts checkCounts;

int main(int argc, char** argv) {
  const bool timing = argc == 4 && strcmp(argv[2], "--timing") == 0;
  const int frames = timing ? atoi(argv[3]) : 0;
  if (argc != 2 && (!timing || frames <= 0)) {
    fprintf(stderr, "usage: module-test HOST_INSTALL_FOLDER [--timing FRAMES]\n");
    return 2;
  }
  const char moduleName[] = "\\AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.dll";
  const size_t pathRoom = strlen(argv[1]) + sizeof moduleName;
  char* path = static_cast<char*>(malloc(pathRoom));  // the folder may be of any length
  if (!path) return 2;
  FormatText(path, pathRoom, "%s%s", argv[1], moduleName);
  ChannelModule module;
  char error[1024];
  JournalSetRecording(true);  // from the start, to see the type record built at load
  const bool loaded = LoadChannelModule(path, &module, error, sizeof error);
  free(path);
  if (!CHECK(loaded)) {
    printf("  %s\n", error);
  } else if (timing) {
    return RunTiming(module, frames);
  } else {
    RunTableChecks(module);
    RunDeviceChecks(module);
    RunMessageChecks();
    RunJournalRuleChecks();
  }
  printf("%d passed, %d failed\n", checkCounts.passed, checkCounts.failed);
  return checkCounts.failed == 0 && checkCounts.passed > 0 ? 0 : 1;
}
