// The host library's side of every channel: its name, child slots, render count and NAME block.
#include "host/ozm_channel.h"

#include <stdlib.h>
#include <string.h>

#include "host/file_loader.h"
#include "host/file_saver.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/ozm_list.h"
#include "veltrane/journal/journal.h"

// The host's part of every channel.
struct ChannelState {
  // At most 79 characters and a NUL: SetChannelName cuts longer names, LoadChannel refuses them.
  char name[80];
  int childCount;
  ChildCreation* records;  // childCount entries; declared[i] tells which were received
  bool* declared;
  // Borrowed pointers: ReleaseSlots frees the array but not the channels it points at.
  Ozm_Channel** children;
  // Lets the first CheckRenderCount answer true even when the render count equals the zeroed
  // lastRenderCount.
  bool hasRendered;
  unsigned long lastRenderCount;
  unsigned long timeStamp;
};

namespace {

// The base part a channel file holds for every channel: its name, with its NUL.
char NameTag[] = "NAME";

// calloc gives an empty name, no slots and nothing rendered, so the constructors need set nothing
// more.
ChannelState* NewState() {
  ChannelState* state = static_cast<ChannelState*>(calloc(1, sizeof(ChannelState)));
  if (!state) abort();  // the host cannot run without memory for its channels
  return state;
}

// Null stays null, which is how the arrays of a channel without slots are copied.
void* DuplicateArray(const void* source, size_t size) {
  if (!source) return nullptr;
  void* copy = malloc(size);
  if (!copy) abort();
  memcpy(copy, source, size);
  return copy;
}

void ReleaseSlots(ChannelState* state) {
  free(state->records);
  free(state->declared);
  free(state->children);
  state->records = nullptr;
  state->declared = nullptr;
  state->children = nullptr;
  state->childCount = 0;
}

// The slot arrays are duplicated but the children are not: both channels then point at the same
// ones. `source` must not be `target`, whose slots are emptied before the copy.
void CopyState(ChannelState* target, const ChannelState* source) {
  // Has to come first: the struct assignment overwrites the only pointers to the target's old
  // arrays.
  ReleaseSlots(target);
  *target = *source;
  const size_t count = static_cast<size_t>(source->childCount);
  // Until these three are replaced, the target holds the source's own arrays, and both destructors
  // would free them.
  target->records =
      static_cast<ChildCreation*>(DuplicateArray(source->records, count * sizeof(ChildCreation)));
  target->declared = static_cast<bool*>(DuplicateArray(source->declared, count * sizeof(bool)));
  target->children =
      static_cast<Ozm_Channel**>(DuplicateArray(source->children, count * sizeof(Ozm_Channel*)));
}

// With no slots childCount is 0 and every slot is out of range, so the null arrays are not
// indexed.
bool SlotInRange(const ChannelState* state, int slot) {
  return slot >= 0 && slot < state->childCount;
}

// The record of a call whose one argument is a channel.
void JournalWithChannel(JournaledCall call, const Ozm_Channel* channel) {
  if (JournalRecord* record = JournalNew(call)) {
    JournalCopyChannel(record->channel, channel, ChannelLabel(channel));
  }
}

}  // namespace

Ozm_Channel::Ozm_Channel() : engine(HostEngine()), state(NewState()) {
  JournalNew(JournaledCall::ChannelConstructor);
}

Ozm_Channel::Ozm_Channel(const Ozm_Channel& source) : engine(source.engine), state(NewState()) {
  JournalWithChannel(JournaledCall::ChannelCopyConstructor, &source);
  // The fresh state's array pointers are null, so the release at the start of CopyState has
  // nothing to free.
  CopyState(state, source.state);
}

Ozm_Channel& Ozm_Channel::operator=(const Ozm_Channel& source) {
  JournalWithChannel(JournaledCall::ChannelAssignment, &source);
  // Self-assignment is journaled but must not reach CopyState, which would free the arrays it is
  // about to copy.
  if (this != &source) {
    engine = source.engine;
    CopyState(state, source.state);
  }
  return *this;
}

Ozm_Channel::~Ozm_Channel() {
  // Recorded before the state is freed, because the label is the name kept in that state.
  JournalWithChannel(JournaledCall::ChannelDestructor, this);
  ReleaseSlots(state);
  free(state);
}

// Like several methods below, this records the call and does nothing else.
void Ozm_Channel::CallChannel() {
  JournalNew(JournaledCall::CallChannel);
}
void Ozm_Channel::OneTimeInitialize() {
  JournalNew(JournaledCall::OneTimeInitialize);
}
void Ozm_Channel::DoEvent(int event, unsigned long parameter) {
  if (JournalRecord* record = JournalNew(JournaledCall::DoEvent)) {
    record->event.event = event;
    record->event.parameter = parameter;
  }
}

ChannelType Ozm_Channel::GetChannelType() {
  JournalNew(JournaledCall::GetChannelType);
  // Starts after this call's own record, so only the building of the answer falls under the pause.
  JournalPause pause;
  ChannelType type;
  strcpy(type.name, state->name);
  return type;
}

bool Ozm_Channel::SaveChannel(OzmFileSaver& saver) {
  bool saved;
  {
    // The inner block ends the pause before JournalWithAnswer records this call with its result.
    JournalPause pause;
    // Counts the NUL, which LoadChannel insists on: "Value" is saved as 6 bytes.
    const unsigned long size = static_cast<unsigned long>(strlen(state->name) + 1);
    saved = saver.SaveTag(NameTag) >= 0 && saver.SaveBlockSize(size) >= 0 &&
            saver.SaveDataToFile(state->name, size) >= 0;
  }
  JournalWithAnswer(JournaledCall::SaveChannel, saved);
  return saved;
}

// The name block must hold a whole name and its NUL; anything else is a damaged base part.
bool Ozm_Channel::LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup*) {
  bool loaded;
  {
    JournalPause pause;
    // Read into a local array first, so a damaged block leaves the present name as it was.
    char name[sizeof state->name];
    const unsigned long size = loader.GotoTag(NameTag, 0) ? loader.FoundBlockSize() : 0;
    // The size is checked before the copy and before name[size - 1]. A missing tag gives size 0
    // and fails at once; the largest size accepted is 80, a name of 79 characters and its NUL.
    loaded = size >= 1 && size <= sizeof name && loader.CopyFoundBlock(name, sizeof name) == size &&
             name[size - 1] == '\0';
    if (loaded) memcpy(state->name, name, size);
  }
  JournalWithAnswer(JournaledCall::LoadChannel, loaded);
  return loaded;
}

void Ozm_Channel::SetChannelInterfaceType(int interfaceType) {
  JournalWithNumber(JournaledCall::SetChannelInterfaceType, interfaceType);
}
// Answers null whatever it is given, as do GetInternalChild, GetFeedbackClass and
// GetContextRenderCountName.
Ozm_Channel* Ozm_Channel::GetChannelFromChannel(Ozm_Channel* channel, ChildInfo*) {
  JournalWithChannel(JournaledCall::GetChannelFromChannel, channel);
  return nullptr;
}
unsigned long Ozm_Channel::GetTimeStamp() {
  JournalNew(JournaledCall::GetTimeStamp);
  return state->timeStamp;
}
void Ozm_Channel::SetTimeStamp() {
  JournalNew(JournaledCall::SetTimeStamp);
  // The stamp is the host's render count, not a time of day.
  state->timeStamp = RenderCount();
}
void Ozm_Channel::DoDependencyInit(Ozm_List*) {
  JournalNew(JournaledCall::DoDependencyInit);
}
void Ozm_Channel::CheckIndexNrRemoval(int index) {
  JournalWithNumber(JournaledCall::CheckIndexNrRemoval, index);
}
Ozm_Channel* Ozm_Channel::GetInternalChild(int index) {
  JournalWithNumber(JournaledCall::GetInternalChild, index);
  return nullptr;
}
void Ozm_Channel::CheckPublicChannelInstanceRemoval(Ozm_Channel* channel, int index) {
  if (JournalRecord* record = JournalNew(JournaledCall::CheckPublicChannelInstanceRemoval)) {
    JournalCopyChannel(record->removal.channel, channel, ChannelLabel(channel));
    record->removal.index = index;
  }
}
void Ozm_Channel::AddMetaData(OzmFileSaver&) {
  JournalNew(JournaledCall::AddMetaData);
}
void Ozm_Channel::SetChannelGroup(Ozm_ChannelGroup*) {
  JournalNew(JournaledCall::SetChannelGroup);
}
ChannelFeedback* Ozm_Channel::GetFeedbackClass() {
  JournalNew(JournaledCall::GetFeedbackClass);
  return nullptr;
}
void Ozm_Channel::SetContextRenderCountName(char* name) {
  JournalWithText(JournaledCall::SetContextRenderCountName, name ? name : "");
}
ContextRenderCount* Ozm_Channel::GetContextRenderCountName() {
  JournalNew(JournaledCall::GetContextRenderCountName);
  return nullptr;
}

// `name` must not be null: it goes to strncpy as it is.
void Ozm_Channel::SetChannelName(const char* name) {
  JournalWithText(JournaledCall::SetChannelName, name);
  strncpy(state->name, name, sizeof state->name - 1);
  // strncpy writes no NUL when the name fills its 79 bytes, so the last byte is set here: a name
  // of 85 characters keeps its first 79.
  state->name[sizeof state->name - 1] = '\0';
}

// Drops all earlier records and connected children, even when the count stays the same; zero or
// less leaves no slots.
void Ozm_Channel::SetChildCreationCount(int count) {
  JournalWithNumber(JournaledCall::SetChildCreationCount, count);
  ReleaseSlots(state);
  if (count <= 0) return;
  const size_t slots = static_cast<size_t>(count);
  state->records = static_cast<ChildCreation*>(calloc(slots, sizeof(ChildCreation)));
  state->declared = static_cast<bool*>(calloc(slots, sizeof(bool)));
  state->children = static_cast<Ozm_Channel**>(calloc(slots, sizeof(Ozm_Channel*)));
  if (!state->records || !state->declared || !state->children) abort();
  // Set only once all three arrays exist, since SlotInRange judges by this count alone.
  state->childCount = count;
}

void Ozm_Channel::SetChildCreateType(ChildCreation record, int slot) {
  if (JournalRecord* journaled = JournalNew(JournaledCall::SetChildCreateType)) {
    JournalChildType& sent = journaled->childType;
    JournalCopyText(sent.typeName, sizeof sent.typeName, record.type.name);
    sent.type = record.type.primaryGuid;
    sent.childIndex = record.childIndex;
    sent.hostFlag2 = record.hostFlag2;
    JournalCopyText(sent.label, sizeof sent.label, record.label);
    sent.slot = slot;
  }
  // A slot out of range has been journaled by now but is otherwise ignored.
  if (!SlotInRange(state, slot)) return;
  // The slot is calloc memory in which no constructor has run, so the record is copied as bytes.
  memcpy(&state->records[slot], &record, sizeof record);
  // Tells a received record from a zeroed one; until then GetChildCreateRecord answers null.
  state->declared[slot] = true;
}

Ozm_Channel* Ozm_Channel::GetChild(int slot) {
  // A slot out of range and a slot with no child connected both answer null.
  Ozm_Channel* child = SlotInRange(state, slot) ? state->children[slot] : nullptr;
  if (JournalRecord* record = JournalNew(JournaledCall::GetChild)) {
    record->child.slot = slot;
    JournalCopyChannel(record->child.child, child, ChannelLabel(child));
  }
  return child;
}

void Ozm_Channel::AddChannelGuidDepend(GUID typeGuid, Ozm_List* dependencies) {
  if (JournalRecord* record = JournalNew(JournaledCall::AddChannelGuidDepend)) {
    record->dependency.type = typeGuid;
    record->dependency.list = dependencies != nullptr;
  }
  if (dependencies) dependencies->Add(typeGuid);
}

// Asking changes the answer: at count 5 the first call stores 5 and gives true, a second gives
// false, and the first call at count 6 gives true again.
bool Ozm_Channel::CheckRenderCount() {
  const unsigned long current = RenderCount();
  const bool render = !state->hasRendered || state->lastRenderCount != current;
  state->hasRendered = true;
  state->lastRenderCount = current;
  JournalWithAnswer(JournaledCall::CheckRenderCount, render);
  return render;
}

const char* Ozm_Channel::GetChannelName() const {
  return state->name;
}
int Ozm_Channel::GetChildCreationCount() const {
  return state->childCount;
}

// The pointer leads into the records array, so it lasts only until SetChildCreationCount, an
// assignment to this channel or its destructor frees that array.
const ChildCreation* Ozm_Channel::GetChildCreateRecord(int slot) const {
  return SlotInRange(state, slot) && state->declared[slot] ? &state->records[slot] : nullptr;
}

// Takes no ownership, so the child must outlive its use here; null empties the slot. The slot need
// not have received a record.
bool Ozm_Channel::ConnectChild(int slot, Ozm_Channel* child) {
  if (!SlotInRange(state, slot)) return false;
  state->children[slot] = child;
  return true;
}
