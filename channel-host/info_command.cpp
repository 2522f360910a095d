#include "info_command.h"

#include <stdio.h>
#include <string.h>

#include "../host/direct_graphics.h"
#include "../veltrane/engine_control.h"
#include "../veltrane/journal.h"
#include "../veltrane/module_loader.h"
#include "../veltrane/ozm_list.h"
#include "../veltrane/shown_text.h"
#include "../veltrane/standin_direct_graphics.h"
#include "command_line.h"
#include "known_types.h"

namespace {

void PrintGuidLine(const char* label, const GUID& guid) {
  char text[GuidTextSize];
  FormatGuid(guid, text);
  const char* name = KnownTypeName(guid);
  printf("%-14s %s%s%s%s\n", label, text, name ? " (" : "", name ? name : "", name ? ")" : "");
}

void PrintChildSlots(Ozm_Channel* channel) {
  printf("%-14s %d\n", "child slots", channel->GetChildCreationCount());
  for (int slot = 0; slot < channel->GetChildCreationCount(); ++slot) {
    const ChildCreation* record = channel->GetChildCreateRecord(slot);
    if (!record) {
      printf("  slot %d       no record\n", slot);
      continue;
    }
    char text[GuidTextSize];
    FormatGuid(record->type.primaryGuid, text);
    printf("  slot %d       \"%.101s\": %.79s %s\n", slot, record->label, record->type.name, text);
  }
}

}  // namespace

int InfoCommand(int count, char** arguments) {
  if (count == 0) return WrongUse("info", "info needs the module file");
  for (int i = 0; i < count; ++i) {
    if (arguments[i][0] == '-') return WrongUse("info", "unknown option \"%s\"", arguments[i]);
  }
  if (count > 1) {
    return WrongUse("info", "one module at a time: \"%s\" is one too many", arguments[1]);
  }
  const char* path = arguments[0];
  ChannelModule module;
  char error[1024];
  if (!LoadChannelModule(path, &module, error, sizeof error)) {
    fprintf(stderr, "channel-host: %s\n", error);
    return 2;
  }
  GraphicsSettings noDevice;  // a service to find; info runs no pass
  noDevice.hasDevice = false;
  StandInDirectGraphics graphics(noDevice);
  ShareChannel(DirectGraphicsTypeGuid, &graphics);

  const ChannelType type = *module.getType();
  char expectedName[ModuleFileNameSize];
  ModuleFileNameFor(type.primaryGuid, expectedName);
  const bool namedSo = strcmp(ModuleFileName(path), expectedName) == 0;

  printf("%-14s %s\n", "module", ShownText(path).text);
  printf("%-14s %.79s\n", "type name", type.name);
  PrintGuidLine("primary GUID", type.primaryGuid);
  PrintGuidLine("secondary GUID", type.secondaryGuid);
  printf("%-14s %d\n", "kind code", type.kindCode);
  printf("%-14s %s (%s)\n", "file name", expectedName,
         namedSo ? "the module's file is named so" : "but the module's file is named otherwise");

  Ozm_Channel* channel = module.initDll();
  if (!channel) {
    fprintf(stderr, "channel-host: %s: InitDLL made no channel\n", ShownText(path).text);
    UnloadChannelModule(&module);
    return 2;
  }
  Ozm_List dependencies;
  channel->DoDependencyInit(&dependencies);
  if (dependencies.Count() == 0) printf("%-14s none\n", "depends on");
  for (int i = 0; i < dependencies.Count(); ++i) {
    PrintGuidLine(i == 0 ? "depends on" : "", dependencies.At(i));
  }
  PrintChildSlots(channel);
  delete channel;
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  UnloadChannelModule(&module);
  return 0;
}
