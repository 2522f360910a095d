// Deep, a channel module whose one fault lies deeper than random host calls reach: behind magic
// values of four one-byte settings in a copy (DEEP_FAULT 1), behind a magic value of a four-byte
// setting (2), or behind one order of host calls on an instance, with no pass, assignment, load
// or DoDependencyInit of it between them (saves may come between): copy-constructed, then
// assigned and loaded five times over, then its pass (3); with none (0), correct throughout. It
// clears the colour buffer with a grey of its settings once a frame. Built with coverage.
#include <new>

#include "host/direct_graphics.h"
#include "host/file_loader.h"
#include "host/file_saver.h"
#include "host/module_entry.h"
#include "host/value_channel.h"
#include "host/wide_setting.h"

#define DEEP_MAGIC_BYTES 1
#define DEEP_MAGIC_WIDE 2
#define DEEP_CALL_ORDER 3

namespace {

const char TypeName[] = "Deep";
const GUID DeepTypeGuid = {
    0x6D1E4A30, 0x2B7C, 0x4E85, {0x9A, 0x13, 0x5F, 0x08, 0xC2, 0x77, 0x41, 0xD6}};
const int LevelSlot = 0;
// Each key a one-byte setting of its own, KYA0 to KYD0.
const char* const KeyPrefixes[4] = {"KYA", "KYB", "KYC", "KYD"};

void CopyText(char* room, const char* text) {
  while ((*room++ = *text++) != '\0') {
  }
}

ChannelType deepType;

ChildCreation LevelRecord() {
  ChildCreation record;
  CopyText(record.type.name, "Value");
  record.type.primaryGuid = ValueTypeGuid;
  record.childIndex = LevelSlot;
  CopyText(record.label, "Level");
  return record;
}
const ChildCreation levelRecord = LevelRecord();

#if DEEP_FAULT
// The fault: a write through a null pointer, in the module's own code.
void Fault() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}
#endif

// How far an instance has come along the order of calls that faults.
enum Order : unsigned char {
  Fresh,
  Copied,
  Assigned1,
  Loaded1,
  Assigned2,
  Loaded2,
  Assigned3,
  Loaded3,
  Assigned4,
  Loaded4,
  Assigned5,
  Loaded5,
  OrderStages
};

// How often instances reached each stage, kept for the module's own statistics.
volatile unsigned stagesReached[OrderStages];

}  // namespace

class HOST_EXPORT Deep : public Ozm_Channel {
 public:
  Deep() {
    SetChannelName(TypeName);
    graphics = static_cast<DirectGraphics*>(engine->GetSharedChannel(DirectGraphicsTypeGuid, 0));
    if (!graphics) engine->showDebugMessage("Deep: no DirectGraphics service");
    SetChildCreationCount(1);
    SetChildCreateType(levelRecord, LevelSlot);
  }
  CHANNEL_COPY_OPERATION Deep(const Deep& source)
      : Ozm_Channel(source), graphics(source.graphics), limit(source.limit), copy(true) {
    for (int i = 0; i < 4; ++i) keys[i] = source.keys[i];
    order = Copied;
  }
  CHANNEL_COPY_OPERATION Deep& operator=(const Deep& source) {
    Ozm_Channel::operator=(source);
    graphics = source.graphics;
    for (int i = 0; i < 4; ++i) keys[i] = source.keys[i];
    limit = source.limit;
    copy = source.copy;
    switch (order) {
      case Copied:
        Reach(Assigned1);
        break;
      case Loaded1:
        Reach(Assigned2);
        break;
      case Loaded2:
        Reach(Assigned3);
        break;
      case Loaded3:
        Reach(Assigned4);
        break;
      case Loaded4:
        Reach(Assigned5);
        break;
      default:
        order = Fresh;
    }
    return *this;
  }
  ~Deep() override {}

  void CallChannel() override {
    if (!graphics || !graphics->GetDevice() || !CheckRenderCount()) return;
#if DEEP_FAULT == DEEP_MAGIC_BYTES
    if (keys[0] == 0x4b && keys[1] == 0xd2 && keys[2] == 0x17 && keys[3] == 0x9e && copy) Fault();
#elif DEEP_FAULT == DEEP_MAGIC_WIDE
    if (limit == 0x5EA1C0DEu) Fault();
#elif DEEP_FAULT == DEEP_CALL_ORDER
    if (order == Loaded5) Fault();
#endif
    order = Fresh;
    double level = 0;
    if (Ozm_Channel* child = GetChild(LevelSlot)) level = static_cast<Value*>(child)->GetValue();
    if (!(level > 0)) level = 0;
    if (level > 1) level = 1;
    const unsigned grey = static_cast<unsigned>(level * (keys[0] | 1)) & 0xFF;
    IDirect3DDevice9* device = graphics->GetDevice();
    if (device) device->Clear(0, nullptr, D3DCLEAR_TARGET, grey << 16 | grey << 8 | grey, 1.0f, 0);
  }
  void DoDependencyInit(Ozm_List* dependencies) override {
    order = Fresh;
    AddChannelGuidDepend(DirectGraphicsTypeGuid, dependencies);
  }
  bool SaveChannel(OzmFileSaver& saver) override {
    if (!Ozm_Channel::SaveChannel(saver)) return false;
    for (int i = 0; i < 4; ++i) {
      if (!SaveWideSetting(saver, KeyPrefixes[i], keys[i])) return false;
    }
    return SaveWideSetting(saver, "LIM", limit);
  }
  bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) override {
    if (!Ozm_Channel::LoadChannel(loader, group)) return false;
    for (int i = 0; i < 4; ++i) LoadWideSetting(loader, KeyPrefixes[i], keys[i]);
    LoadWideSetting(loader, "LIM", limit);
    switch (order) {
      case Assigned1:
        Reach(Loaded1);
        break;
      case Assigned2:
        Reach(Loaded2);
        break;
      case Assigned3:
        Reach(Loaded3);
        break;
      case Assigned4:
        Reach(Loaded4);
        break;
      case Assigned5:
        Reach(Loaded5);
        break;
      default:
        order = Fresh;
    }
    return true;
  }

 private:
  void Reach(Order stage) {
    ++stagesReached[stage];
    order = stage;
  }

  DirectGraphics* graphics;
  unsigned char keys[4] = {};
  unsigned limit = 0;
  bool copy = false;  // made by the copy constructor, or assigned from such
  Order order = Fresh;
};

CHANNEL_MODULE_ENTRY ChannelType* CHANNEL_MODULE_CALL GetType() {
  CopyText(deepType.name, TypeName);
  deepType.primaryGuid = DeepTypeGuid;
  deepType.secondaryGuid = DeepTypeGuid;
  deepType.kindCode = 1;
  return &deepType;
}

CHANNEL_MODULE_ENTRY Ozm_Channel* CHANNEL_MODULE_CALL InitDLL() {
  return new (std::nothrow) Deep();
}
