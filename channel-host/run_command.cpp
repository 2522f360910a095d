#include "run_command.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../clearscreen/clear_screen.h"
#include "../veltrane/engine_control.h"
#include "../veltrane/format_text.h"
#include "../veltrane/journal.h"
#include "../veltrane/module_loader.h"
#include "../veltrane/ozm_list.h"
#include "../veltrane/shown_text.h"
#include "../veltrane/standin_value.h"
#include "command_line.h"
#include "known_types.h"
#include "png_writer.h"
#include "run_options.h"
#include "trace.h"

namespace {

int Fail(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
int Fail(const char* format, ...) {
  char message[1024];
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
  if (options.pngPath) printf("; wrote %s", ShownText(options.pngPath).text);
  if (options.savePath) printf("; saved %s", ShownText(options.savePath).text);
  printf("\n");
}

struct Session {
  ChannelModule module;
  StandInDirectGraphics* graphics = nullptr;
  StandInValue* values[MaxValueChildren] = {};
  Ozm_Channel* channel = nullptr;
  unsigned* pixels = nullptr;

  ~Session() {
    free(pixels);
    if (channel) {
      delete channel;
      PrintJournal("destroy");
    }
    JournalSetRecording(false);
    for (StandInValue* value : values) delete value;
    ShareChannel(DirectGraphicsTypeGuid, nullptr);
    delete graphics;
    UnloadChannelModule(&module);
  }
};

int Run(const RunOptions& options) {
  Session session;
  char error[1024];
  session.graphics = new StandInDirectGraphics(options.graphics);
  if (options.graphics.hasDevice && !session.graphics->Device()) {
    return Fail("no device: %s", session.graphics->Error());
  }
  ShareChannel(DirectGraphicsTypeGuid, session.graphics);

  JournalSetRecording(options.trace);
  if (!LoadChannelModule(options.modulePath, &session.module, error, sizeof error)) {
    return Fail("%s", error);
  }
  PrintJournal("load");
  const ChannelType type = *session.module.getType();
  session.channel = session.module.initDll();
  PrintJournal("create");
  if (!session.channel)
    return Fail("%s: InitDLL made no channel", ShownText(options.modulePath).text);

  Ozm_List dependencies;
  session.channel->DoDependencyInit(&dependencies);
  PrintJournal("dependencies");
  {
    JournalPause pause;
    WarnUnmetDependencies(dependencies);
  }

  for (int i = 0; i < options.valueCount; ++i) {
    JournalPause pause;
    const ValueChild& child = options.values[i];
    session.values[i] = new StandInValue(child.value);
    if (!session.channel->ConnectChild(child.slot, session.values[i])) {
      const int declared = session.channel->GetChildCreationCount();
      if (declared == 0)
        return Fail("the module's channel has no child slot %d: it declares none", child.slot);
      return Fail("the module's channel has no child slot %d: it declares slots 0 to %d",
                  child.slot, declared - 1);
    }
  }

  if (options.loadPath) {
    OzmFileLoader loader;
    if (!loader.ReadFile(options.loadPath)) return Fail("%s", loader.Error());
    const int index = FindChannelOfType(loader, type.primaryGuid);
    if (index < 0)
      return Fail("%s holds no channel of the module's type", ShownText(options.loadPath).text);
    loader.SelectChannel(index);
    if (!session.channel->LoadChannel(loader, nullptr)) {
      return Fail("%s: the channel's base part (its \"NAME\" block) is missing or damaged",
                  ShownText(options.loadPath).text);
    }
    PrintJournal("load settings");
  }
  if (!ApplySettings(options, session.channel, type)) {
    return Fail(
        "--no-color, --no-depth and --no-stencil are settings of ClearScreen channels "
        "only, and %s is not one",
        ShownText(options.modulePath).text);
  }
  PrintJournal("settings");

  for (int frame = 1; frame <= options.frames; ++frame) {
    BeginFrame();
    session.channel->CallChannel();
    char phase[32];
    FormatText(phase, sizeof phase, "frame %d", frame);
    PrintJournal(phase);
  }

  if (options.savePath) {
    OzmFileSaver saver;
    saver.BeginChannel(type.primaryGuid);
    if (!session.channel->SaveChannel(saver)) return Fail("the channel's base part failed to save");
    PrintJournal("save");
    if (!saver.WriteFile(options.savePath)) return Fail("%s", saver.Error());
  }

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

}  // namespace

int RunCommand(int count, char** arguments) {
  RunOptions options;
  char error[512];
  if (!ParseRunOptions(count, arguments, &options, error, sizeof error)) {
    return WrongUse("run", "%s", error);
  }
  return Run(options);
}
