// The ClearScreen module loaded as the host loads it, DirectGraphics shared, the journal recording.
#include "tests/hosted_module.h"

// Sets up a loaded module with shared graphics for one test and reads the results back as journal
// lines. SetUp has to load the module before NewChannel can call its initDll. Pass empties the
// journal, runs one frame and returns that frame's lines through TakeJournal, which copies them
// before it resets the journal.
std::vector<std::string> TakeJournal() {
  std::vector<std::string> lines;
  for (int i = 0; i < JournalRecordCount(); ++i) lines.push_back(JournalLine(i));
  JournalReset();
  return lines;
}

const char* ModulePath() {
  return CLEARSCREEN_MODULE_PATH;
}

void HostedModule::SetUp() {
  char error[1024];
  ASSERT_TRUE(LoadChannelModule(ModulePath(), &module, error, sizeof error)) << error;
  ShareGraphics(GraphicsSettings());
  JournalReset();
  JournalSetRecording(true);
}

// The channels go first: they hold pointers into values and were made by the module, so they must
// be gone before either is.
void HostedModule::TearDown() {
  JournalSetRecording(false);
  JournalReset();
  channels.clear();
  values.clear();
  ShareNoGraphics();
  SetChannelTypeFillByte(0);
  UnloadChannelModule(&module);
}

Wim_DX8_ClearScreen* HostedModule::NewChannel() {
  Ozm_Channel* channel = module.initDll();
  channels.emplace_back(channel);
  return static_cast<Wim_DX8_ClearScreen*>(channel);
}

// The pause keeps the connecting calls out of the journal. A null input connects a null child.
void HostedModule::ConnectColor(Wim_DX8_ClearScreen* channel, std::vector<const float*> inputs) {
  JournalPause pause;
  for (int slot = 0; slot < static_cast<int>(inputs.size()); ++slot) {
    StandInValue* value = nullptr;
    if (inputs[slot]) {
      values.push_back(std::make_unique<StandInValue>(*inputs[slot]));
      value = values.back().get();
    }
    ASSERT_TRUE(channel->ConnectChild(slot, value));
  }
}

std::vector<std::string> HostedModule::Pass(Wim_DX8_ClearScreen* channel) {
  JournalReset();
  BeginFrame();
  channel->CallChannel();
  return TakeJournal();
}

void HostedModule::ShareGraphics(const GraphicsSettings& settings) {
  ShareNoGraphics();
  graphics = std::make_unique<StandInDirectGraphics>(settings);
  ShareChannel(DirectGraphicsTypeGuid, graphics.get());
}

// Withdraws the shared pointer before the object behind it is destroyed.
void HostedModule::ShareNoGraphics() {
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  graphics.reset();
}
