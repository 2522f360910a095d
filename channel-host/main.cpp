// channel-host: loads channel modules as the host engine does and runs them on the stand-in
// host library.
#include <stdio.h>
#include <string.h>

#include "channel-host/cli/command_line.h"
#include "channel-host/commands/dump_command.h"
#include "channel-host/fuzz/fuzz_command.h"
#include "channel-host/fuzz/fuzz_jobs.h"
#if defined(_WIN32)
#include "channel-host/harness/isolation/crash_report.h"
#endif
#include "channel-host/cli/standard_output.h"
#include "channel-host/commands/info_command.h"
#include "channel-host/commands/new_module_command.h"
#include "channel-host/commands/run_command.h"
#include "channel-host/harness/isolation/interrupts.h"
#include "channel-host/harness/isolation/process_isolation.h"
#include "channel-host/validate/check_isolation.h"
#include "channel-host/validate/validate_command.h"

const Command commands[] = {
    {"run", RunHelp, RunCommand},
    {"info", InfoHelp, InfoCommand},
    {"validate", ValidateHelp, ValidateCommand},
    {"fuzz", FuzzHelp, FuzzCommand},
    {"dump", DumpHelp, DumpCommand},
    {"new-module", NewModuleHelp, NewModuleCommand},
};
const int commandCount = sizeof commands / sizeof commands[0];

const IsolatedWork* const isolatedWorks[] = {&checkWork, &infoWork, &fuzzFactsWork, &fuzzRunWork,
                                             &runWork};
const int isolatedWorkCount = sizeof isolatedWorks / sizeof isolatedWorks[0];

namespace {

const char Overview[] =
    "usage: channel-host COMMAND [ARGUMENTS]\n"
    "Loads channel modules as the host engine does and runs them on a stand-in host.\n"
    "\n"
    "commands:\n"
    "  run MODULE        make one channel of the module and evaluate it\n"
    "  info MODULE       what the module tells the host about itself\n"
    "  validate MODULE   conformance checks that hold for every channel module\n"
    "  fuzz MODULE       random host-call sequences, each failure shrunk to a replay file\n"
    "  dump FILE         the channels of a channel file and each block's tag, size and bytes\n"
    "  new-module NAME   a ready folder for a new channel module, with a type GUID of its own\n"
    "  help [COMMAND]    this text, or a command's\n"
    "\n"
    "channel-host COMMAND --help describes a command; --version prints the version.\n";

int Help(const char* text) {
  fputs(text, stdout);
  return 0;
}

int RunCommandLine(int argc, char** argv) {
  if (argc < 2)
    return WrongUse(nullptr, "a command is needed: run, info, validate, fuzz, dump or new-module");
  const char* word = argv[1];
  if (!strcmp(word, "--help") || !strcmp(word, "-h")) return Help(Overview);
  if (!strcmp(word, "--version")) {
    printf("channel-host %s\n", CLEARSCREEN_VERSION);
    return 0;
  }
  if (!strcmp(word, "help")) {
    if (argc == 2) return Help(Overview);
    const Command* command = FindCommand(argv[2]);
    if (!command) return WrongUse(nullptr, "there is no command \"%s\" to describe", argv[2]);
    if (argc > 3) return WrongUse(nullptr, "help describes one command at a time");
    return Help(command->help);
  }
  const Command* command = FindCommand(word);
  if (!command) return WrongUse(nullptr, "unknown command \"%s\"", word);
  if (AsksForHelp(argc - 2, argv + 2)) return Help(command->help);
  return command->run(argc - 2, argv + 2);
}

#if defined(_WIN32)
// A crash of channel-host itself, not of a task's process.
void SayCrashed(const char* description) {
  fprintf(stderr, "channel-host: crashed: %s\n", description);
  fflush(stderr);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  InstallCrashReport(SayCrashed);
  if (argc > 1 && !strcmp(argv[1], IsolatedWorkArgument)) {
    return RunIsolatedWorkProcess(argc - 2, argv + 2);
  }
#endif
  HoldStandardStreams();
  WatchInterrupts();
  return CheckStandardOutput(RunCommandLine(argc, argv));
}
