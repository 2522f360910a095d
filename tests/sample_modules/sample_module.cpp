// A small channel module for testing the validator: correct as built by default, and with one
// deliberate fault when SAMPLE_FAULT names it. Its one setting, a grey level, is saved in a
// one-byte "SMPL" block.
#include <stdlib.h>
#include <string.h>

#include <new>

#include "host/direct_graphics.h"
#include "host/file_loader.h"
#include "host/file_saver.h"
#include "host/value_channel.h"

#define FAULT_NONE 0
#define FAULT_NEW_TYPE_ADDRESS 1  // GetType hands out a new record each call
#define FAULT_REPORTS_TWICE 2     // a failed lookup is reported twice
#define FAULT_ALLOCATES_IN_PASS 3
#define FAULT_CLEARS_WITHOUT_RENDER_CHECK 4  // clears every time it is called
#define FAULT_CRASHES_AFTER_LOAD 5           // a load drops what the pass writes through
#define FAULT_CLEARS_FIRST_FRAME_ONLY 6      // takes "cleared once" for "done for good"
#define FAULT_ZERO_SECONDARY_GUID 7
#define FAULT_UNDECLARED_LOOKUP 8       // looks up a clock it does not declare
#define FAULT_STENCIL_UNASKED 9         // clears the stencil without asking whether it may
#define FAULT_UNCHECKED_ALLOCATION 10   // InitDLL constructs on whatever the heap gave
#define FAULT_LOAD_IGNORES_PAYLOAD 11   // finds its block, reads it, and keeps the old value
#define FAULT_RETRIES_MISSING_BLOCK 12  // looks for its block until it is there
#define FAULT_BLOCK_OVERRUN 13          // writes more payload than the size it gave
#define FAULT_MISSING_HOST_NAME 14      // built against a host operation this host lacks
#define FAULT_DECORATED_ENTRY_POINT 15  // GetType exported under its C++ name
// Faults only an order of host calls shows: validate passes them, fuzz finds them.
#define FAULT_CRASHES_AFTER_DISCONNECT 40    // takes a child it once saw for one that stays
#define FAULT_SELF_ASSIGNMENT_LOSES_ROOM 41  // assignment drops its load room before copying
#define FAULT_TENTH_FRAME 42                 // its tenth frame clears one rectangle it never gives
#define FAULT_NAN_IN_SECOND_SLOT 43          // a NaN in its second slot makes the pass allocate
#define FAULT_SAVE_LEAKS 44                  // each save keeps a buffer nothing frees

namespace {

const GUID SampleTypeGuid = {
    0x3C9F5E21, 0x7A4B, 0x4C8D, {0x9E, 0x1F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
#if SAMPLE_FAULT == FAULT_UNDECLARED_LOOKUP
const GUID ClockTypeGuid = {
    0x5A1D0C2E, 0x0B3F, 0x4E6A, {0x8C, 0x2D, 0x7F, 0x10, 0x33, 0x92, 0x4B, 0xE1}};
#endif
char LevelTag[] = "SMPL";

unsigned char lastGrey;
#if SAMPLE_FAULT == FAULT_SAVE_LEAKS
void* volatile saveScratch;
#endif

#if SAMPLE_FAULT == FAULT_MISSING_HOST_NAME
}  // namespace
// Declared as a newer host's interface might have it; the stand-in host has no such operation.
HOST_IMPORT const char* DescribeHostChannel(Ozm_Channel* channel);
namespace {
#endif

#if SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
}  // namespace
// Exported with its copy operations, as a host that copies channels finds them.
#define SAMPLE_CLASS_API HOST_EXPORT
#else
#define SAMPLE_CLASS_API
#endif

class SAMPLE_CLASS_API SampleChannel : public Ozm_Channel {
 public:
  SampleChannel() {
    SetChannelName("SampleClear");
#if SAMPLE_FAULT == FAULT_MISSING_HOST_NAME
    engine->showDebugMessage(DescribeHostChannel(this));
#endif
    graphics = static_cast<DirectGraphics*>(engine->GetSharedChannel(DirectGraphicsTypeGuid, 0));
    if (!graphics) engine->showDebugMessage("no graphics");
#if SAMPLE_FAULT == FAULT_REPORTS_TWICE
    if (!graphics) engine->showDebugMessage("still no graphics");
#endif
#if SAMPLE_FAULT == FAULT_UNDECLARED_LOOKUP
    if (!engine->GetSharedChannel(ClockTypeGuid, 0)) engine->showDebugMessage("no clock");
#endif
    ChildCreation record;
#if SAMPLE_FAULT == FAULT_NAN_IN_SECOND_SLOT
    const int slots = 2;
#else
    const int slots = 1;
#endif
    SetChildCreationCount(slots);
    strcpy(record.type.name, "Value");
    record.type.primaryGuid = ValueTypeGuid;
    for (int slot = 0; slot < slots; ++slot) {
      record.childIndex = slot;
      strcpy(record.label, slot ? "W" : "V");
      SetChildCreateType(record, slot);
    }
  }
#if SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
  SampleChannel(const SampleChannel& source);
  SampleChannel& operator=(const SampleChannel& source);
  ~SampleChannel() override;
#endif

  void CallChannel() override {
    if (!graphics || !graphics->GetDevice()) return;
#if SAMPLE_FAULT != FAULT_CLEARS_WITHOUT_RENDER_CHECK
    if (!CheckRenderCount()) return;
#endif
#if SAMPLE_FAULT == FAULT_CLEARS_FIRST_FRAME_ONLY
    if (cleared) return;
    cleared = true;
#endif
#if SAMPLE_FAULT == FAULT_ALLOCATES_IN_PASS
    void* volatile scratch = malloc(16);
    free(scratch);
#endif
    Ozm_Channel* child = GetChild(0);
#if SAMPLE_FAULT == FAULT_CRASHES_AFTER_DISCONNECT
    if (child) hadChild = true;
    const double value = hadChild ? static_cast<Value*>(child)->GetValue() : level / 255.0;
#else
    const double value = child ? static_cast<Value*>(child)->GetValue() : level / 255.0;
#endif
#if SAMPLE_FAULT == FAULT_NAN_IN_SECOND_SLOT
    if (Ozm_Channel* second = GetChild(1)) {
      const double weight = static_cast<Value*>(second)->GetValue();
      if (weight != weight) {
        char* volatile note = static_cast<char*>(malloc(32));  // a warning it never shows
        free(note);
      }
    }
#endif
    const unsigned char grey = static_cast<unsigned char>(value > 0 && value < 1 ? value * 255 : 0);
    *greyStore = grey;
#if SAMPLE_FAULT == FAULT_STENCIL_UNASKED
    const DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_STENCIL;
#else
    const DWORD flags = D3DCLEAR_TARGET;
#endif
#if SAMPLE_FAULT == FAULT_TENTH_FRAME
    const DWORD rectangles = ++frames == 10 ? 1 : 0;
#else
    const DWORD rectangles = 0;
#endif
    graphics->GetDevice()->Clear(rectangles, nullptr, flags, grey * 0x010101u, 1.0f, 0);
  }

  bool SaveChannel(OzmFileSaver& saver) override {
    if (!Ozm_Channel::SaveChannel(saver)) return false;
#if SAMPLE_FAULT == FAULT_SAVE_LEAKS
    saveScratch = malloc(16);
#endif
    saver.SaveTag(LevelTag);
    saver.SaveBlockSize(1);
#if SAMPLE_FAULT == FAULT_BLOCK_OVERRUN
    const unsigned char levels[2] = {level, level};
    saver.SaveDataToFile(levels, sizeof levels);
#else
    saver.SaveDataToFile(&level, 1);
#endif
    return true;
  }

  bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) override {
#if SAMPLE_FAULT == FAULT_CRASHES_AFTER_LOAD
    greyStore = nullptr;
#endif
    if (!Ozm_Channel::LoadChannel(loader, group)) return false;
#if SAMPLE_FAULT == FAULT_RETRIES_MISSING_BLOCK
    while (!loader.GotoTag(LevelTag, 0)) {
    }
#else
    if (!loader.GotoTag(LevelTag, 0)) return true;
#endif
#if SAMPLE_FAULT == FAULT_LOAD_IGNORES_PAYLOAD
    unsigned char stored = level;
    loader.CopyTagDataToPointer(&stored);
#elif SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
    loader.CopyTagDataToPointer(loadRoom);
    level = *loadRoom;
#else
    loader.CopyTagDataToPointer(&level);
#endif
    return true;
  }

  void DoDependencyInit(Ozm_List* dependencies) override {
    AddChannelGuidDepend(DirectGraphicsTypeGuid, dependencies);
  }

 private:
  DirectGraphics* graphics;
  unsigned char level = 128;
  unsigned char* volatile greyStore = &lastGrey;  // where the pass leaves the grey it cleared with
#if SAMPLE_FAULT == FAULT_CLEARS_FIRST_FRAME_ONLY
  bool cleared = false;
#endif
#if SAMPLE_FAULT == FAULT_CRASHES_AFTER_DISCONNECT
  bool hadChild = false;
#endif
#if SAMPLE_FAULT == FAULT_TENTH_FRAME
  int frames = 0;
#endif
#if SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
  unsigned char* loadRoom = new (std::nothrow) unsigned char(128);
#endif
};

#if SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
SampleChannel::SampleChannel(const SampleChannel& source)
    : Ozm_Channel(source),
      graphics(source.graphics),
      level(source.level),
      loadRoom(new (std::nothrow) unsigned char(source.level)) {}

SampleChannel& SampleChannel::operator=(const SampleChannel& source) {
  Ozm_Channel::operator=(source);
  graphics = source.graphics;
  level = source.level;
  delete loadRoom;  // before the source's is copied: on self-assignment none is left to copy
  loadRoom = nullptr;
  if (source.loadRoom) loadRoom = new (std::nothrow) unsigned char(*source.loadRoom);
  return *this;
}

SampleChannel::~SampleChannel() {
  delete loadRoom;
}

namespace {
#endif

ChannelType sampleType;

}  // namespace

#if SAMPLE_FAULT == FAULT_DECORATED_ENTRY_POINT
HOST_EXPORT ChannelType* GetType() {
#else
extern "C" HOST_EXPORT ChannelType* GetType() {
#endif
#if SAMPLE_FAULT == FAULT_NEW_TYPE_ADDRESS
  ChannelType* type = new ChannelType;
#else
  ChannelType* type = &sampleType;
#endif
  strcpy(type->name, "SampleClear");
  type->primaryGuid = SampleTypeGuid;
#if SAMPLE_FAULT == FAULT_ZERO_SECONDARY_GUID
  type->secondaryGuid = GUID();
#else
  type->secondaryGuid = SampleTypeGuid;
#endif
  type->kindCode = 1;
  return type;
}

extern "C" HOST_EXPORT Ozm_Channel* InitDLL() {
#if SAMPLE_FAULT == FAULT_UNCHECKED_ALLOCATION
  return ::new (::operator new(sizeof(SampleChannel), std::nothrow)) SampleChannel;
#else
  return new (std::nothrow) SampleChannel;
#endif
}

#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
#endif
