// `channel-host run`: one channel built on the stand-in host, its frames run in their own process.
#include "channel-host/commands/run_command.h"

#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "channel-host/cli/command_line.h"
#include "channel-host/cli/file_identity.h"
#include "channel-host/cli/given_files.h"
#include "channel-host/cli/working_folder.h"
#include "channel-host/commands/png_writer.h"
#include "channel-host/commands/run_options.h"
#include "channel-host/commands/trace.h"
#include "channel-host/harness/channel_rules/block_override.h"
#include "channel-host/harness/channel_rules/declared_slots.h"
#include "channel-host/harness/channel_rules/known_types.h"
#include "channel-host/harness/isolation/process_isolation.h"
#include "channel-host/harness/isolation/step_marker.h"
#include "channel-host/harness/lifetime/module_unload.h"
#include "clearscreen/clear_screen.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/ozm_list.h"
#include "veltrane/engine/standin_value.h"
#include "veltrane/journal/journal.h"
#include "veltrane/module_file/module_loader.h"

namespace {

// The module crashed, hung, ran out of memory, ended its process or failed when unloaded.
const int ExitModuleFailed = 3;

// How far the run's process got, which it marks before each call into the module (and before
// channel-host's own work that follows), so that an ending without a result is said of the call
// it came in: the phase in the low byte, the frame above it.
enum RunPhase : unsigned {
  StartingRun,
  LoadingModule,
  MakingChannel,
  AskingDependencies,
  ConnectingChildren,
  LoadingSettings,
  LoadingBlocks,
  ApplyingSettings,
  RunningFrame,
  SavingChannel,
  WritingFiles,
  DeletingChannel,
  UnloadingModule,
};

StepMarker* steps;  // in the run's process, for as long as it runs the module

unsigned Step(RunPhase phase, int frame = 0) {
  const bool own = phase == StartingRun || phase == WritingFiles;
  return phase | static_cast<unsigned>(frame) << 8 | (own ? IsolatedOwnStep : 0);
}

void Mark(RunPhase phase, int frame = 0) {
  fflush(stdout);  // what the trace printed so far is kept whatever comes
  steps->Note(Step(phase, frame), phase != RunningFrame || frame == 1);
}

// "in the pass of frame 3", "while it was unloaded"; false for a phase of channel-host's
// own work.
bool DescribePhase(unsigned progress, char* room, size_t size) {
  const char* text = nullptr;
  switch (progress & 0xff) {
    case LoadingModule:
      text = "while it was loaded";
      break;
    case MakingChannel:
      text = "in InitDLL";
      break;
    case AskingDependencies:
      text = "in DoDependencyInit";
      break;
    case ConnectingChildren:
      text = "in ConnectChild";
      break;
    case LoadingSettings:
      text = "in LoadChannel";
      break;
    case LoadingBlocks:
      text = "in SaveChannel or LoadChannel, loading the blocks given";
      break;
    case ApplyingSettings:
      text = "in the module's setters";
      break;
    case RunningFrame:
      FormatText(room, size, "in the pass of frame %u", (progress & ~IsolatedOwnStep) >> 8);
      return true;
    case SavingChannel:
      text = "in SaveChannel";
      break;
    case DeletingChannel:
      text = "in the channel's destructor";
      break;
    case UnloadingModule:
      text = "while it was unloaded";
      break;
    case WritingFiles:
      FormatText(room, size, "while it wrote its files");
      return false;
    default:
      FormatText(room, size, "before it loaded the module");
      return false;
  }
  FormatText(room, size, "%s", text);
  return true;
}

// The text after `prefix`, when `text` begins with it.
const char* After(const char* text, const char* prefix) {
  const size_t length = strlen(prefix);
  return strncmp(text, prefix, length) == 0 ? text + length : text;
}

int Fail(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
int Fail(const char* format, ...) {
  char message[MessageRoom];
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(message, sizeof message, format, arguments);
  va_end(arguments);
  fprintf(stderr, "channel-host: %s\n", message);
  return ExitWrongUse;
}

// The module's own settings, which only a ClearScreen channel offers.
bool ApplySettings(const RunOptions& options, Ozm_Channel* channel, const ChannelType& type) {
  if (!options.noColor && !options.noDepth && !options.noStencil) return true;
  if (!SameGuid(type.primaryGuid, ClearScreenTypeGuid)) return false;
  Wim_DX8_ClearScreen* clearScreen = static_cast<Wim_DX8_ClearScreen*>(channel);
  if (options.noColor) clearScreen->SetClearColorBuffer(false);
  if (options.noDepth) clearScreen->SetClearZBuffer(false);
  if (options.noStencil) clearScreen->SetClearStencilBuffer(false);
  return true;
}

// The first channel in the file of the module's type.
int FindChannelOfType(const OzmFileLoader& loader, const GUID& typeGuid) {
  for (int i = 0; i < loader.ChannelCount(); ++i) {
    if (SameGuid(loader.ChannelTypeGuid(i), typeGuid)) return i;
  }
  return -1;
}

void WarnUnmetDependencies(const Ozm_List& dependencies) {
  for (int i = 0; i < dependencies.Count(); ++i) {
    if (HostEngine()->GetSharedChannel(dependencies.At(i), 0)) continue;
    char guidText[GuidTextSize];
    FormatGuid(dependencies.At(i), guidText);
    fprintf(stderr, "channel-host: the module depends on type %s, which this host lacks\n",
            guidText);
  }
}

// One line on what ran, with the first pixel when there is a render target to read.
void PrintSummary(const RunOptions& options, const ChannelType& type,
                  const StandInDirectGraphics& graphics, const unsigned* pixels) {
  printf("%.79s: ran %d frame%s ", type.name, options.frames, options.frames == 1 ? "" : "s");
  if (options.graphics.hasDevice) {
    printf("on a %dx%d device", graphics.Width(), graphics.Height());
  } else {
    printf("with no device");
  }
  if (pixels) printf("; pixel (0,0) is 0x%06x", pixels[0] & 0xffffff);
  if (options.pngPath) printf("; wrote %s", ShownPath(options.pngPath).text);
  if (options.savePath) printf("; saved %s", ShownPath(options.savePath).text);
  printf("\n");
}

struct Session {
  ChannelModule module;
  StandInDirectGraphics* graphics = nullptr;
  StandInValue* values[MaxValueChildren] = {};
  Ozm_Channel* channel = nullptr;
  unsigned* pixels = nullptr;

  // Deletes the channel and unloads the module as the host does when it is done with them;
  // `status` unless the unload left something behind.
  int End(int status) {
    free(pixels);
    pixels = nullptr;
    if (channel) {
      Mark(DeletingChannel);
      delete channel;
      channel = nullptr;
      PrintJournal("destroy");
    }
    JournalSetRecording(false);
    for (StandInValue*& value : values) {
      delete value;
      value = nullptr;
    }
    ShareChannel(DirectGraphicsTypeGuid, nullptr);
    delete graphics;
    graphics = nullptr;
    if (!module.handle) return status;
    Mark(UnloadingModule);
    char left[256];
    if (UnloadModuleWatched(&module, left, sizeof left)) return status;
    fprintf(stderr, "channel-host: the module failed when it was unloaded: %s\n", left);
    return ExitModuleFailed;
  }
};

int Run(const RunOptions& options, Session& session) {
  char error[MessageRoom];
  // Taken before the module runs: each file is opened from there, wherever the module went.
  const WorkingFolder folder;
  if (!folder.Taken(error, sizeof error)) return Fail("%s", error);
  session.graphics = new StandInDirectGraphics(options.graphics);
  if (options.graphics.hasDevice && !session.graphics->Device()) {
    return Fail("no device: %s", session.graphics->Error());
  }
  ShareChannel(DirectGraphicsTypeGuid, session.graphics);

  JournalSetRecording(options.trace);
  Mark(LoadingModule);
  if (!LoadChannelModule(options.modulePath, &session.module, error, sizeof error)) {
    return Fail("%s", error);
  }
  PrintJournal("load");
  Mark(MakingChannel);
  const ChannelType type = *session.module.getType();
  session.channel = session.module.initDll();
  PrintJournal("create");
  if (!session.channel)
    return Fail("%s: InitDLL made no channel", ShownPath(options.modulePath).text);

  Ozm_List dependencies;
  Mark(AskingDependencies);
  session.channel->DoDependencyInit(&dependencies);
  PrintJournal("dependencies");
  {
    JournalPause pause;
    WarnUnmetDependencies(dependencies);
  }

  Mark(ConnectingChildren);
  for (int i = 0; i < options.valueCount; ++i) {
    JournalPause pause;
    const ValueChild& child = options.values[i];
    session.values[i] = new StandInValue(child.value);
    if (!session.channel->ConnectChild(child.slot, session.values[i])) {
      char slots[32];
      DescribeDeclaredSlots(session.channel->GetChildCreationCount(), slots, sizeof slots);
      return Fail("the module's channel has no child slot %d: it declares %s", child.slot, slots);
    }
  }

  if (options.loadPath) {
    OzmFileLoader loader;
    if (!folder.Return(error, sizeof error)) return Fail("%s", error);
    if (!loader.ReadFile(options.loadPath)) return Fail("%s", loader.Error());
    // Saved in place, a file of several channels would keep this one alone.
    if (options.savePath && loader.ChannelCount() > 1 &&
        NameSameFile(options.savePath, options.loadPath)) {
      return Fail(
          "--save %s is the file of --load, which holds %d channels: saving there would "
          "keep only this one",
          ShownPath(options.savePath).text, loader.ChannelCount());
    }
    const int index = FindChannelOfType(loader, type.primaryGuid);
    if (index < 0)
      return Fail("%s holds no channel of the module's type", ShownPath(options.loadPath).text);
    loader.SelectChannel(index);
    Mark(LoadingSettings);
    if (!session.channel->LoadChannel(loader, nullptr)) {
      return Fail("%s: the channel's base part (its \"NAME\" block) is missing or damaged",
                  ShownPath(options.loadPath).text);
    }
    PrintJournal("load settings");
  }
  if (options.blockCount > 0) {
    BlockOverrides blocks;
    if (!blocks.Decode(options.blockTexts, options.blockCount, error, sizeof error)) {
      return Fail("%s", error);
    }
    Mark(LoadingBlocks);
    const OverrideLoad loaded = LoadWithBlocks(session.channel, type.primaryGuid, blocks.Blocks(),
                                               blocks.Count(), error, sizeof error);
    if (loaded == OverrideLoad::SaveFailed)
      return Fail("--block: the channel's blocks could not be read: %s", error);
    if (loaded == OverrideLoad::Rejected)
      return Fail("--block: the blocks given make a channel file the host refuses");
    if (loaded == OverrideLoad::LoadFailed) {
      return Fail("--block: the module's LoadChannel refused the channel with the blocks given");
    }
    PrintJournal("blocks");
  }
  Mark(ApplyingSettings);
  if (!ApplySettings(options, session.channel, type)) {
    return Fail(
        "--no-color, --no-depth and --no-stencil are settings of ClearScreen channels "
        "only, and %s is not one",
        ShownPath(options.modulePath).text);
  }
  PrintJournal("settings");

  for (int frame = 1; frame <= options.frames; ++frame) {
    BeginFrame();
    Mark(RunningFrame, frame);
    session.channel->CallChannel();
    char phase[32];
    FormatText(phase, sizeof phase, "frame %d", frame);
    PrintJournal(phase);
  }

  if (options.savePath) {
    OzmFileSaver saver;
    saver.BeginChannel(type.primaryGuid);
    Mark(SavingChannel);
    if (!session.channel->SaveChannel(saver)) return Fail("the channel's base part failed to save");
    PrintJournal("save");
    Mark(WritingFiles);
    if (!folder.Return(error, sizeof error)) return Fail("%s", error);
    if (!saver.WriteFile(options.savePath)) return Fail("%s", saver.Error());
  }
  Mark(WritingFiles);
  if (!folder.Return(error, sizeof error)) return Fail("%s", error);

  unsigned* pixels = nullptr;
  if (session.graphics->Device()) {
    const size_t count = static_cast<size_t>(session.graphics->Width()) *
                         static_cast<size_t>(session.graphics->Height());
    session.pixels = pixels = static_cast<unsigned*>(malloc(sizeof(unsigned) * count));
    if (!pixels || !session.graphics->ReadRenderTarget(pixels)) {
      return Fail("cannot read the render target back");
    }
  }
  if (options.pngPath && !WritePng(options.pngPath, session.graphics->Width(),
                                   session.graphics->Height(), pixels, error, sizeof error)) {
    return Fail("%s", error);
  }
  PrintSummary(options, type, *session.graphics, pixels);
  return 0;
}

// In the run's own process: the words are run's arguments, which channel-host has checked.
void RunModule(int count, const char* const* words) {
#if !defined(_WIN32)
  // A reader of the trace that has gone is an error of the output, not the module's crash.
  signal(SIGPIPE, SIG_IGN);
#endif
  RunOptions options;
  char error[512];
  int status = ExitWrongUse;
  if (ParseRunOptions(count, const_cast<char**>(words), &options, error, sizeof error)) {
    StepMarker marker(Step(StartingRun));
    steps = &marker;
    Session session;
    status = session.End(Run(options, session));
    steps = nullptr;
  } else {
    Fail("%s", error);
  }
  // What the run printed is lost when a write failed here: said as channel-host says it of its
  // own report (a standard output closed from the start channel-host itself says).
  if (fflush(stdout) != 0 || ferror(stdout)) {
    const int lost = Fail("cannot write the report to standard output: %s", strerror(errno));
    if (status < lost) status = lost;
  }
  SendIsolatedResult(&status, sizeof status);
}

// The memory the stand-in host takes beside the module's: the software device's target, depth
// and stencil, the target read back and its PNG, about 32 bytes a pixel.
unsigned DeviceMegabytes(const GraphicsSettings& graphics) {
  const unsigned long long pixels = static_cast<unsigned long long>(graphics.width) *
                                    static_cast<unsigned long long>(graphics.height);
  return static_cast<unsigned>((pixels * 32 + (1u << 20) - 1) >> 20);
}

// One line on why the run's process ended without its status, and the exit status for it.
int ReportEnding(const IsolatedOutcome& outcome, const RunOptions& options, unsigned megabytes) {
  char phase[64];
  const bool inModule = DescribePhase(outcome.progress, phase, sizeof phase);
  const char* who = inModule ? "the module" : "channel-host";
  switch (outcome.ending) {
    case IsolatedNotStarted:
      fprintf(stderr, "channel-host: no process to run the module in: %s\n", outcome.reason);
      return ExitWrongUse;
    case IsolatedTimedOut:
      fprintf(stderr, "channel-host: %s hung %s: it did not return within %d s (--timeout)\n", who,
              phase, options.timeoutSeconds);
      break;
    case IsolatedCrashed:
      fprintf(stderr, "channel-host: %s crashed %s: %s\n", who, phase,
              After(outcome.reason, "crashed: "));
      break;
    case IsolatedOutOfMemory:
      fprintf(stderr, "channel-host: %s ran out of memory (%u MiB, --memory) %s, then %s\n", who,
              megabytes, phase,
              After(strchr(outcome.reason, ')') ? strchr(outcome.reason, ')') : outcome.reason,
                    "), then "));
      break;
    default:
      fprintf(stderr, "channel-host: %s ended the process %s %s\n", who, phase,
              After(outcome.reason, "ended without a result "));
  }
  return inModule ? ExitModuleFailed : ExitWrongUse;
}

}  // namespace

const IsolatedWork runWork = {"run", RunModule};

int RunCommand(int count, char** arguments) {
  RunOptions options;
  char error[MessageRoom];
  if (!ParseRunOptions(count, arguments, &options, error, sizeof error)) {
    return WrongUse("run", "%s", error);
  }
  const NamedFile outputs[] = {{"--save", options.savePath}, {"--png", options.pngPath}};
  // --save may rewrite the file of --load in place, once it is read (see Run).
  const NamedFile inputs[] = {{"the module", options.modulePath},
                              {"the file of --load", options.loadPath, "--save"}};
  if (!GivenFilesUsable(outputs, 2, inputs, 2)) return ExitWrongUse;
  IsolationLimits limits;
  limits.timeoutSeconds = options.timeoutSeconds;
  limits.memoryMegabytes = options.memoryMegabytes;
  if (limits.memoryMegabytes) limits.memoryMegabytes += DeviceMegabytes(options.graphics);
  limits.timeoutPerStep = true;
  int status = ExitWrongUse;
  IsolatedTask task;
  task.work = &runWork;
  task.wordCount = count;
  task.words = arguments;
  task.result = &status;
  task.resultRoom = sizeof status;
  task.passOutput = true;
  RunIsolatedTasks(&task, 1, 1, limits);
  fflush(stdout);
  if (task.outcome.ending == IsolatedAnswered && task.outcome.resultSize == sizeof status) {
    return status;
  }
  return ReportEnding(task.outcome, options, options.memoryMegabytes);
}
