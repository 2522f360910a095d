// LevelFill, an example channel module: each evaluation clears the colour buffer alone, leaving
// depth and stencil as they are, with an amber of the brightness its one Value child gives. Its
// one setting, the share of green in the amber, is saved as a one-byte "WARM" block.
//
// The colour's rule: the child's number, 0 to 1 (beyond either end it stops there; an empty
// slot is 0), times 255 and truncated, is the red byte L; the green byte is L * warmth / 255;
// blue is 0. With the default warmth of 128, a level of 0.5 clears with 0x7f3f00.
#include <new>

#include "host/direct_graphics.h"
#include "host/file_loader.h"
#include "host/file_saver.h"
#include "host/module_entry.h"
#include "host/value_channel.h"

namespace {

const char TypeName[] = "LevelFill";
const GUID LevelFillTypeGuid = {
    0x6F1D2A93, 0x58C4, 0x4B7E, {0xA1, 0xD0, 0x3E, 0x9B, 0x27, 0xC4, 0xF8, 0x15}};
const int KindCode = 1;
const int LevelSlot = 0;
char WarmthTag[] = "WARM";
const unsigned char DefaultWarmth = 128;

void CopyText(char* room, const char* text) {
  while ((*room++ = *text++) != '\0') {
  }
}

unsigned char LevelByte(Ozm_Channel* child) {
  if (!child) return 0;
  const double level = static_cast<Value*>(child)->GetValue();
  if (!(level > 0)) return 0;  // also what a number that is not one gives
  if (level >= 1) return 255;
  return static_cast<unsigned char>(level * 255);
}

// The type record. The host's ChannelType constructor sets the host's bytes when the module is
// loaded, among the module's static constructors; GetType writes the module's fields on each
// call, as the host may have written over them.
ChannelType levelFillType;

// The record of the one child slot, the same for every channel, built once when the module is
// loaded (also a static constructor, which the SDK's runtime runs before anything calls in).
ChildCreation LevelSlotRecord() {
  ChildCreation record;
  CopyText(record.type.name, "Value");
  record.type.primaryGuid = ValueTypeGuid;
  record.childIndex = LevelSlot;
  CopyText(record.label, "Level");
  return record;
}
const ChildCreation levelSlotRecord = LevelSlotRecord();

}  // namespace

// Exported, as the host copies channels with the type's own copy constructor and assignment;
// CHANNEL_COPY_OPERATION keeps the two, written inside the class, emitted and exported.
class HOST_EXPORT LevelFill : public Ozm_Channel {
 public:
  LevelFill();
  // The copy shares the engine's service, as the original does, and takes its setting.
  CHANNEL_COPY_OPERATION LevelFill(const LevelFill& source)
      : Ozm_Channel(source), graphics(source.graphics), warmth(source.warmth) {}
  CHANNEL_COPY_OPERATION LevelFill& operator=(const LevelFill& source) {
    Ozm_Channel::operator=(source);
    graphics = source.graphics;
    warmth = source.warmth;
    return *this;
  }
  ~LevelFill() override;

  void CallChannel() override;
  void DoDependencyInit(Ozm_List* dependencies) override;
  bool SaveChannel(OzmFileSaver& saver) override;
  bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) override;

 private:
  DirectGraphics* graphics;  // the engine's, null when the lookup failed; never released here
  unsigned char warmth;
};

LevelFill::LevelFill() : warmth(DefaultWarmth) {
  SetChannelName(TypeName);
  graphics = static_cast<DirectGraphics*>(engine->GetSharedChannel(DirectGraphicsTypeGuid, 0));
  if (!graphics) engine->showDebugMessage("LevelFill: no DirectGraphics service");
  SetChildCreationCount(1);
  SetChildCreateType(levelSlotRecord, LevelSlot);
}

LevelFill::~LevelFill() {}

// Once a frame: the host's render count says whether this frame has been cleared already.
void LevelFill::CallChannel() {
  if (!graphics || !graphics->GetDevice() || !CheckRenderCount()) return;
  const unsigned red = LevelByte(GetChild(LevelSlot));
  const unsigned green = red * warmth / 255;
  IDirect3DDevice9* device = graphics->GetDevice();
  if (!device) return;  // gone since the first question
  device->Clear(0, nullptr, D3DCLEAR_TARGET, (red << 16) | (green << 8), 1.0f, 0);
}

void LevelFill::DoDependencyInit(Ozm_List* dependencies) {
  AddChannelGuidDepend(DirectGraphicsTypeGuid, dependencies);
}

bool LevelFill::SaveChannel(OzmFileSaver& saver) {
  if (!Ozm_Channel::SaveChannel(saver)) return false;
  saver.SaveTag(WarmthTag);
  saver.SaveBlockSize(1);
  saver.SaveDataToFile(&warmth, 1);
  return true;
}

// A file without the block keeps the warmth the channel has; the host copies exactly one byte.
bool LevelFill::LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) {
  if (!Ozm_Channel::LoadChannel(loader, group)) return false;
  if (loader.GotoTag(WarmthTag, 0)) loader.CopyTagDataToPointer(&warmth);
  return true;
}

CHANNEL_MODULE_ENTRY ChannelType* CHANNEL_MODULE_CALL GetType() {
  CopyText(levelFillType.name, TypeName);
  levelFillType.primaryGuid = LevelFillTypeGuid;
  levelFillType.secondaryGuid = LevelFillTypeGuid;
  levelFillType.kindCode = KindCode;
  return &levelFillType;
}

CHANNEL_MODULE_ENTRY Ozm_Channel* CHANNEL_MODULE_CALL InitDLL() {
  return new (std::nothrow) LevelFill();
}
