// A correct-looking module with a fault deep behind its settings: its pass writes through a null
// pointer, but only in a copy of an instance and only when each of its MAGIC_SETTING_COUNT
// one-byte settings holds the value its code compares it with (with MAGIC_WIDE, when its one
// setting, a 4-byte value kept by host/wide_setting.h, holds a 4-byte magic). Random sequences
// rarely reach it; the compare immediates of its code lead a fuzzer there.
#include <new>

#include "host/direct_graphics.h"
#include "host/module_entry.h"
#include "host/wide_setting.h"

namespace {

const char TypeName[] = "MagicSettings";
const GUID MagicTypeGuid = {
    0x7B2E4D10, 0x3C5A, 0x4F8E, {0x9A, 0x61, 0x2D, 0x4C, 0x8B, 0x0E, 0x5F, 0x93}};
#if MAGIC_WIDE
const char WidePrefix[] = "MGW";
const unsigned WideMagic = 0xC0DE5EA1u;
#else
const char* const Prefixes[4] = {"MGA", "MGB", "MGC", "MGD"};
#endif

void CopyText(char* room, const char* text) {
  while ((*room++ = *text++) != '\0') {
  }
}

ChannelType magicType;

}  // namespace

class HOST_EXPORT MagicSettings : public Ozm_Channel {
 public:
  MagicSettings() {
    SetChannelName(TypeName);
    graphics = static_cast<DirectGraphics*>(engine->GetSharedChannel(DirectGraphicsTypeGuid, 0));
    if (!graphics) engine->showDebugMessage("MagicSettings: no DirectGraphics service");
  }
  CHANNEL_COPY_OPERATION MagicSettings(const MagicSettings& source)
      : Ozm_Channel(source), graphics(source.graphics), copied(true), wide(source.wide) {
    for (int i = 0; i < MAGIC_SETTING_COUNT; ++i) settings[i] = source.settings[i];
  }
  CHANNEL_COPY_OPERATION MagicSettings& operator=(const MagicSettings& source) {
    Ozm_Channel::operator=(source);
    graphics = source.graphics;
    wide = source.wide;
    for (int i = 0; i < MAGIC_SETTING_COUNT; ++i) settings[i] = source.settings[i];
    return *this;
  }
  ~MagicSettings() override {}

  void CallChannel() override {
    if (!graphics || !graphics->GetDevice() || !CheckRenderCount()) return;
#if MAGIC_WIDE
    if (copied && wide == WideMagic) {
#else
    // Each compare on its own, as a module's chain of checks on its settings is written.
    if (copied && settings[0] == 0x5a && settings[1] == 0xc3
#if MAGIC_SETTING_COUNT == 4
        && settings[2] == 0x17 && settings[3] == 0x8e
#endif
    ) {
#endif
      *static_cast<volatile int*>(nullptr) = 1;
    }
    graphics->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  }
  void DoDependencyInit(Ozm_List* dependencies) override {
    AddChannelGuidDepend(DirectGraphicsTypeGuid, dependencies);
  }
  bool SaveChannel(OzmFileSaver& saver) override {
    if (!Ozm_Channel::SaveChannel(saver)) return false;
#if MAGIC_WIDE
    return SaveWideSetting(saver, WidePrefix, wide);
#else
    for (int i = 0; i < MAGIC_SETTING_COUNT; ++i) SaveWideSetting(saver, Prefixes[i], settings[i]);
    return true;
#endif
  }
  bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) override {
    if (!Ozm_Channel::LoadChannel(loader, group)) return false;
#if MAGIC_WIDE
    LoadWideSetting(loader, WidePrefix, wide);
#else
    for (int i = 0; i < MAGIC_SETTING_COUNT; ++i) LoadWideSetting(loader, Prefixes[i], settings[i]);
#endif
    return true;
  }

 private:
  DirectGraphics* graphics;
  bool copied = false;
  unsigned wide = 0;
  unsigned char settings[MAGIC_SETTING_COUNT] = {};
};

CHANNEL_MODULE_ENTRY ChannelType* CHANNEL_MODULE_CALL GetType() {
  CopyText(magicType.name, TypeName);
  magicType.primaryGuid = MagicTypeGuid;
  magicType.secondaryGuid = MagicTypeGuid;
  magicType.kindCode = 1;
  return &magicType;
}

CHANNEL_MODULE_ENTRY Ozm_Channel* CHANNEL_MODULE_CALL InitDLL() {
  return new (std::nothrow) MagicSettings();
}
