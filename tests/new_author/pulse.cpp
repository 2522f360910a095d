// Pulse, a channel module as a new author writes it from the SDK alone: each frame it clears the
// colour buffer with a grey that rises over a period of frames and starts again, as bright at
// its top as its Level child says. Its settings are wider than a byte: the period, in frames, in
// four bytes, and a word of flags in two (bit 0: clear the depth buffer too; bit 8: the grey
// inverted), each kept through the SDK's wide_setting.h.
#include <new>

#include "host/direct_graphics.h"
#include "host/file_loader.h"
#include "host/file_saver.h"
#include "host/module_entry.h"
#include "host/value_channel.h"
#include "host/wide_setting.h"

namespace {

const char TypeName[] = "Pulse";
const GUID PulseTypeGuid = {
    0x5E7C1B20, 0x9A3D, 0x4F61, {0x8B, 0x42, 0xC0, 0x1D, 0x6E, 0x95, 0x3A, 0x77}};
const int LevelSlot = 0;
const int SpeedSlot = 1;  // declared for the host to connect; Pulse reads only its level
const unsigned DefaultPeriod = 4;
const unsigned short ClearsDepth = 0x0001;
const unsigned short Inverted = 0x0100;

void CopyText(char* room, const char* text) {
  while ((*room++ = *text++) != '\0') {
  }
}

ChannelType pulseType;

ChildCreation SlotRecord(int slot, const char* label) {
  ChildCreation record;
  CopyText(record.type.name, "Value");
  record.type.primaryGuid = ValueTypeGuid;
  record.childIndex = slot;
  CopyText(record.label, label);
  return record;
}
const ChildCreation levelRecord = SlotRecord(LevelSlot, "Level");
const ChildCreation speedRecord = SlotRecord(SpeedSlot, "Speed");

}  // namespace

class HOST_EXPORT Pulse : public Ozm_Channel {
 public:
  Pulse() {
    SetChannelName(TypeName);
    graphics = static_cast<DirectGraphics*>(engine->GetSharedChannel(DirectGraphicsTypeGuid, 0));
    if (!graphics) engine->showDebugMessage("Pulse: no DirectGraphics service");
    SetChildCreationCount(2);
    SetChildCreateType(levelRecord, LevelSlot);
    SetChildCreateType(speedRecord, SpeedSlot);
  }
  CHANNEL_COPY_OPERATION Pulse(const Pulse& source)
      : Ozm_Channel(source),
        graphics(source.graphics),
        period(source.period),
        flags(source.flags),
        frames(source.frames) {}
  CHANNEL_COPY_OPERATION Pulse& operator=(const Pulse& source) {
    Ozm_Channel::operator=(source);
    graphics = source.graphics;
    period = source.period;
    flags = source.flags;
    frames = source.frames;
    return *this;
  }
  ~Pulse() override {}

  // Counts the frames it renders: CheckRenderCount is true once a frame.
  void CallChannel() override {
    if (!graphics || !graphics->GetDevice() || !CheckRenderCount()) return;
    frames = frames + 1 == period ? 0 : frames + 1;
    double level = 0;
    if (Ozm_Channel* child = GetChild(LevelSlot)) level = static_cast<Value*>(child)->GetValue();
    if (!(level > 0)) level = 0;
    if (level > 1) level = 1;
    unsigned grey = static_cast<unsigned>(level * 255 * frames / period);
    if (flags & Inverted) grey = 255 - grey;
    IDirect3DDevice9* device = graphics->GetDevice();
    if (!device) return;
    const unsigned long what = D3DCLEAR_TARGET | (flags & ClearsDepth ? D3DCLEAR_ZBUFFER : 0);
    device->Clear(0, nullptr, what, grey << 16 | grey << 8 | grey, 1.0f, 0);
  }
  void DoDependencyInit(Ozm_List* dependencies) override {
    AddChannelGuidDepend(DirectGraphicsTypeGuid, dependencies);
  }
  bool SaveChannel(OzmFileSaver& saver) override {
    if (!Ozm_Channel::SaveChannel(saver)) return false;
    SaveWideSetting(saver, "PER", period);
    SaveWideSetting(saver, "FLG", flags);
    return true;
  }
  // A period of 0 frames would divide by zero: such a file keeps the period the channel has.
  bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) override {
    if (!Ozm_Channel::LoadChannel(loader, group)) return false;
    unsigned loaded = period;
    if (LoadWideSetting(loader, "PER", loaded) && loaded > 0) period = loaded;
    LoadWideSetting(loader, "FLG", flags);
    if (frames >= period) frames = 0;
    return true;
  }

 private:
  DirectGraphics* graphics;
  unsigned period = DefaultPeriod;
  unsigned short flags = 0;
  unsigned frames = 0;  // of the period, since the last start
};

CHANNEL_MODULE_ENTRY ChannelType* CHANNEL_MODULE_CALL GetType() {
  CopyText(pulseType.name, TypeName);
  pulseType.primaryGuid = PulseTypeGuid;
  pulseType.secondaryGuid = PulseTypeGuid;
  pulseType.kindCode = 1;
  return &pulseType;
}

CHANNEL_MODULE_ENTRY Ozm_Channel* CHANNEL_MODULE_CALL InitDLL() {
  return new (std::nothrow) Pulse();
}
