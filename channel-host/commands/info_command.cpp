// `channel-host info`: what a channel module tells the host about itself, found in its own process.
#include "channel-host/commands/info_command.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "channel-host/cli/command_line.h"
#include "channel-host/cli/given_files.h"
#include "channel-host/harness/channel_rules/known_types.h"
#include "channel-host/harness/isolation/process_isolation.h"
#include "channel-host/harness/module_file/module_file.h"
#include "host/direct_graphics.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/ozm_list.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/module_file/module_loader.h"

namespace {

// What the module's process sends back: the lines to print, or why there are none.
struct InfoReport {
  // Sent between processes as raw bytes, so it holds plain arrays and no pointers. This stays
  // false until the whole description is done, and InfoCommand then prints `error`.
  bool described = false;
  char text[8192 + MessageRoom] = "";
  char error[MessageRoom] = "";
};

// The step the module's process marks once the loader has returned.
const unsigned InfoLoadedModule = 1;

InfoReport report;  // in the module's process; too large for the stack of every platform

// Declared apart from its definition to carry the attribute, by which the compiler checks the
// arguments against the format.
void Line(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Adds to the end of `report.text`, found by its NUL; the size passed on is the room still left,
// so a full report takes no more.
void Line(const char* format, ...) {
  const size_t used = strlen(report.text);
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(report.text + used, sizeof report.text - used, format, arguments);
  va_end(arguments);
}

// The GUID with the name of its type, when it is one the host provides or the module's own.
void GuidLine(const char* label, const GUID& guid, const ChannelType& own) {
  char text[GuidTextSize];
  FormatGuid(guid, text);
  char ownName[sizeof own.name + 1];
  // The precision bounds the read to 79 bytes, even when the record's name has no NUL.
  FormatText(ownName, sizeof ownName, "%.79s", own.name);
  const char* name = KnownTypeName(guid);
  // A name the host knows comes first; the module's own name serves only for its own primary GUID,
  // and not when it is empty.
  if (!name && SameGuid(guid, own.primaryGuid) && ownName[0]) name = ownName;
  Line("%-14s %s%s%s%s\n", label, text, name ? " (" : "", name ? name : "", name ? ")" : "");
}

void ChildSlotLines(Ozm_Channel* channel) {
  Line("%-14s %d\n", "child slots", channel->GetChildCreationCount());
  for (int slot = 0; slot < channel->GetChildCreationCount(); ++slot) {
    const ChildCreation* record = channel->GetChildCreateRecord(slot);
    if (!record) {
      Line("  slot %d       no record\n", slot);
      // A slot without a record is listed as such and the slots after it are still shown.
      continue;
    }
    char text[GuidTextSize];
    FormatGuid(record->type.primaryGuid, text);
    Line("  slot %d       \"%.101s\": %.79s %s\n", slot, record->label, record->type.name, text);
  }
}

// Does not return, so the code after a call under an `if` runs only when its condition was false.
[[noreturn]] void SendReport() {
  SendIsolatedResult(&report, sizeof report);
}

// In the module's own process: loads it and describes it.
void DescribeModule(int count, const char* const* words) {
  if (count != 1) SendReport();
  const char* path = words[0];
  ChannelModule module;
  const bool loaded = LoadChannelModule(path, &module, report.error, sizeof report.error);
  // Marked whether or not the load succeeded: a refusal comes back as a report. A process that
  // ends before this mark is blamed on the loader, and one that ends after it on the module.
  MarkIsolatedProgress(InfoLoadedModule);
  if (!loaded) SendReport();
  GraphicsSettings noDevice;  // a service to find; info runs no pass
  noDevice.hasDevice = false;
  StandInDirectGraphics graphics(noDevice);
  // Shared before the channel is made and asked for its dependencies, so that the service is there
  // to be found by then.
  ShareChannel(DirectGraphicsTypeGuid, &graphics);

  const ChannelType type = *module.getType();
  char expectedName[ModuleFileNameSize];
  ModuleFileNameFor(type.primaryGuid, expectedName);
  const bool namedSo = strcmp(ModuleFileName(path), expectedName) == 0;

  Line("%-14s %s\n", "module", ShownPath(path).text);
  Line("%-14s %.79s\n", "type name", type.name);
  GuidLine("primary GUID", type.primaryGuid, type);
  GuidLine("secondary GUID", type.secondaryGuid, type);
  Line("%-14s %d\n", "kind code", type.kindCode);
  Line("%-14s %s (%s)\n", "file name", expectedName,
       namedSo ? "the module's file is named so" : "but the module's file is named otherwise");

  Ozm_Channel* channel = module.initDll();
  if (!channel) {
    FormatText(report.error, sizeof report.error, "%s: InitDLL made no channel",
               ShownPath(path).text);
    SendReport();
  }
  Ozm_List dependencies;
  channel->DoDependencyInit(&dependencies);
  if (dependencies.Count() == 0) Line("%-14s none\n", "depends on");
  for (int i = 0; i < dependencies.Count(); ++i) {
    // Only the first dependency carries the label; the others line up under it with a blank one.
    GuidLine(i == 0 ? "depends on" : "", dependencies.At(i), type);
  }
  ChildSlotLines(channel);
  // Deleted before `described` is set, so a module that fails while its channel is destroyed is
  // not reported as described.
  delete channel;
  report.described = true;
  SendReport();
}

InfoReport received;  // in channel-host's process

}  // namespace

const IsolatedWork infoWork = {"info", DescribeModule};

int InfoCommand(int count, char** arguments) {
  if (count == 0) return WrongUse("info", "info needs the module file");
  for (int i = 0; i < count; ++i) {
    // Refuses anything that starts with '-', a lone "-" too, before the count is looked at.
    if (arguments[i][0] == '-') return WrongUse("info", "unknown option \"%s\"", arguments[i]);
  }
  if (count > 1) {
    return WrongUse("info", "one module at a time: \"%s\" is one too many", arguments[1]);
  }
  const char* path = arguments[0];
  const NamedFile module = {"the module", path};
  // The file is checked here and by LookAtModuleFile first, so that a plain mistake is told
  // without starting a process.
  if (!GivenFilesUsable(nullptr, 0, &module, 1)) return ExitWrongUse;
  char error[MessageRoom];
  if (!LookAtModuleFile(path, error, sizeof error)) {
    fprintf(stderr, "channel-host: %s\n", error);
    return ExitWrongUse;
  }
  const IsolationLimits limits;
  const IsolatedOutcome outcome =
      RunIsolatedOnWord(infoWork, path, &received, sizeof received, limits);
  // Only an answer of exactly the report's size counts; a shorter one would leave part of
  // `received` unfilled.
  if (outcome.ending != IsolatedAnswered || outcome.resultSize != sizeof received) {
    DescribeFailureOnFile(outcome.progress < InfoLoadedModule ? "the loader" : "the module",
                          outcome, limits.timeoutSeconds, error, sizeof error);
    fprintf(stderr, "channel-host: %s: %s\n", ShownPath(path).text, error);
    return ExitWrongUse;
  }
  // The module's code ran in the process that filled these texts, so their NULs may be gone;
  // ending both here keeps the prints below inside the arrays.
  received.text[sizeof received.text - 1] = received.error[sizeof received.error - 1] = '\0';
  // Printed before `described` is looked at, so when InitDLL makes no channel the lines on the
  // type record still appear, followed by the error.
  fputs(received.text, stdout);
  if (!received.described) {
    fprintf(stderr, "channel-host: %s\n", received.error);
    return ExitWrongUse;
  }
  return 0;
}
