// The Wine tier's checks of the entry points, the type record and every virtual operation called.
#include "tests/windows/table_checks.h"

#include <string.h>

#include "channel-host/harness/module_file/import_patch_windows.h"
#include "host/direct_graphics.h"
#include "tests/windows/check.h"
#include "tests/windows/clear_screen_channel.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/ozm_list.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/journal/journal.h"

namespace {

const unsigned char ClearScreenGuidBytes[16] = {0xCA, 0xDF, 0x37, 0xAB, 0xA2, 0x32, 0x4B, 0x4A,
                                                0x9D, 0xD9, 0x09, 0x28, 0x2E, 0xE3, 0x03, 0x7A};

void CheckTypeRecord(const ChannelModule& module) {
  CHECK_TEXT(JournalLine(0), "ChannelType()");  // built by the host's constructor at load
  ChannelType* first = module.getType();
  CHECK(first == module.getType());
  CHECK_TEXT(first->name, "ClearScreen");
  CHECK(memcmp(&first->primaryGuid, ClearScreenGuidBytes, 16) == 0);
  CHECK(memcmp(&first->secondaryGuid, ClearScreenGuidBytes, 16) == 0);
  CHECK_EQUAL(first->kindCode, 1);
}

void CheckFlagEntries(ClearScreenChannel& channel) {
  const ClearFlag flags[] = {ColorFlag, DepthFlag, StencilFlag};
  for (ClearFlag flag : flags) CHECK(channel.GetFlag(flag));
  // Each setter reaches its own getter only.
  for (ClearFlag flag : flags) {
    channel.SetFlag(flag, false);
    for (ClearFlag other : flags) CHECK(channel.GetFlag(other) == (other != flag));
    channel.SetFlag(flag, true);
  }
}

void CheckDependencies(ClearScreenChannel& channel) {
  Ozm_List dependencies;
  channel.DoDependencyInit(&dependencies);
  CHECK_EQUAL(dependencies.Count(), 1);
  CHECK(memcmp(&dependencies.At(0), &DirectGraphicsTypeGuid, sizeof(GUID)) == 0);
}

void CheckSaveAndLoad(const ChannelModule& module, ClearScreenChannel& channel) {
  channel.SetFlag(DepthFlag, false);
  OzmFileSaver saver;
  saver.BeginChannel(module.getType()->primaryGuid);
  CHECK(channel.SaveChannel(saver));
  saver.EndChannel();
  const unsigned char blocks[] = {'C', 'L', 'C', 'O', 1,   0,   0,   0,   1, 'C', 'L', 'Z', 'B', 1,
                                  0,   0,   0,   0,   'C', 'S', 'S', 'B', 1, 0,   0,   0,   1};
  CHECK(saver.ByteCount() > sizeof blocks &&
        memcmp(saver.Bytes() + saver.ByteCount() - sizeof blocks, blocks, sizeof blocks) == 0);

  ClearScreenChannel loaded(module.initDll());
  OzmFileLoader loader;
  CHECK(loader.ReadBytes(saver.Bytes(), saver.ByteCount(), "saved channel"));
  CHECK(loader.SelectChannel(0));
  CHECK(loaded.LoadChannel(loader));
  CHECK(loaded.GetFlag(ColorFlag) && !loaded.GetFlag(DepthFlag) && loaded.GetFlag(StencilFlag));
  loaded.Delete();
  channel.SetFlag(DepthFlag, true);

  // A saver whose base part cannot be written (no channel begun): nothing is added after it.
  OzmFileSaver refusing;
  JournalReset();
  CHECK(!channel.SaveChannel(refusing));
  CHECK_EQUAL(JournalRecordCount(), 1);
  CHECK_TEXT(JournalLine(0), "Ozm_Channel::SaveChannel(saver) -> false");
}

// Without a graphics service the channel is whole but calls nothing when evaluated.
void CheckWithoutGraphics(const ChannelModule& module) {
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  JournalReset();
  ClearScreenChannel channel(module.initDll());
  CHECK_TEXT(JournalLine(FindJournalRecord(JournaledCall::ShowDebugMessage)),
             "ShowDebugMessage(\"Couldn't initialize Direct Graphics !\")");
  CHECK_EQUAL(channel.Channel()->GetChildCreationCount(), 4);
  JournalReset();
  BeginFrame();
  channel.CallChannel();
  CHECK_EQUAL(JournalRecordCount(), 0);
  channel.Delete();
  CHECK_TEXT(JournalLine(FindJournalRecord(JournaledCall::ChannelDestructor)),
             "~Ozm_Channel() ClearScreen");
}

void* __cdecl NoMemory(size_t) {
  return nullptr;
}

// The module's heap gives null, as a host sees it when memory runs out: InitDLL gives null and
// calls nothing of the host, and once the heap is back it makes channels again.
void CheckInitDllWithoutMemory(const ChannelModule& module) {
  {
    // The SDK runtime's operator new takes through msvcrt.dll's.
    ImportPatch failingHeap(module.handle, "msvcrt.dll", "??2@YAPAXI@Z",
                            reinterpret_cast<void*>(&NoMemory));
    CHECK(failingHeap.Applied());
    JournalReset();
    CHECK(module.initDll() == nullptr);
    CHECK_EQUAL(JournalRecordCount(), 0);
  }
  ClearScreenChannel channel(module.initDll());
  CHECK(channel.Channel() != nullptr);
  if (channel.Channel()) {
    CHECK(channel.GetFlag(ColorFlag));
    channel.Delete();
  }
}

}  // namespace

void RunTableChecks(const ChannelModule& module) {
  CheckTypeRecord(module);
  GraphicsSettings noDevice;  // a service to find, whose device these checks never need
  noDevice.hasDevice = false;
  StandInDirectGraphics graphics(noDevice);
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  ClearScreenChannel channel(module.initDll());
  CheckFlagEntries(channel);
  CheckDependencies(channel);
  CheckSaveAndLoad(module, channel);
  channel.Delete();
  CheckWithoutGraphics(module);
  CheckInitDllWithoutMemory(module);
}
