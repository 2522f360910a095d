// A small channel module for testing the validator: correct as built by default, and with one
// deliberate fault when SAMPLE_FAULT names it.
#include <stdlib.h>
#include <string.h>

#include "host/direct_graphics.h"
#include "host/value_channel.h"

#define FAULT_NONE 0
#define FAULT_NEW_TYPE_ADDRESS 1  // GetType hands out a new record each call
#define FAULT_REPORTS_TWICE 2     // a failed lookup is reported twice
#define FAULT_ALLOCATES_IN_PASS 3
#define FAULT_CLEARS_WITHOUT_RENDER_CHECK 4  // clears every time it is called
#define FAULT_CRASHES_AFTER_LOAD 5           // a load drops what the pass writes through

namespace {

const GUID SampleTypeGuid = {
    0x3C9F5E21, 0x7A4B, 0x4C8D, {0x9E, 0x1F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};

unsigned char lastGrey;

class SampleChannel : public Ozm_Channel {
 public:
  SampleChannel() {
    SetChannelName("SampleClear");
    graphics = static_cast<DirectGraphics*>(engine->GetSharedChannel(DirectGraphicsTypeGuid, 0));
    if (!graphics) engine->showDebugMessage("no graphics");
#if SAMPLE_FAULT == FAULT_REPORTS_TWICE
    if (!graphics) engine->showDebugMessage("still no graphics");
#endif
    ChildCreation record;
    SetChildCreationCount(1);
    strcpy(record.type.name, "Value");
    record.type.primaryGuid = ValueTypeGuid;
    record.childIndex = 0;
    strcpy(record.label, "V");
    SetChildCreateType(record, 0);
  }

  void CallChannel() override {
    if (!graphics || !graphics->GetDevice()) return;
#if SAMPLE_FAULT != FAULT_CLEARS_WITHOUT_RENDER_CHECK
    if (!CheckRenderCount()) return;
#endif
#if SAMPLE_FAULT == FAULT_ALLOCATES_IN_PASS
    void* volatile scratch = malloc(16);
    free(scratch);
#endif
    Ozm_Channel* child = GetChild(0);
    const double value = child ? static_cast<Value*>(child)->GetValue() : 0.0;
    const unsigned char grey = static_cast<unsigned char>(value > 0 && value < 1 ? value * 255 : 0);
    *greyStore = grey;
    graphics->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, grey * 0x010101u, 1.0f, 0);
  }

#if SAMPLE_FAULT == FAULT_CRASHES_AFTER_LOAD
  bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) override {
    greyStore = nullptr;
    return Ozm_Channel::LoadChannel(loader, group);
  }
#endif

  void DoDependencyInit(Ozm_List* dependencies) override {
    AddChannelGuidDepend(DirectGraphicsTypeGuid, dependencies);
  }

 private:
  DirectGraphics* graphics;
  unsigned char* volatile greyStore = &lastGrey;  // where the pass leaves the grey it cleared with
};

ChannelType sampleType;

}  // namespace

extern "C" HOST_EXPORT ChannelType* GetType() {
#if SAMPLE_FAULT == FAULT_NEW_TYPE_ADDRESS
  ChannelType* type = new ChannelType;
#else
  ChannelType* type = &sampleType;
#endif
  strcpy(type->name, "SampleClear");
  type->primaryGuid = SampleTypeGuid;
  type->secondaryGuid = SampleTypeGuid;
  type->kindCode = 1;
  return type;
}

extern "C" HOST_EXPORT Ozm_Channel* InitDLL() {
  return new SampleChannel;
}

#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
#endif
