#include "check_helpers.h"

#include "../../veltrane/engine_control.h"
#include "../../veltrane/journal.h"

void Pass(Ozm_Channel* channel) {
  BeginFrame();
  JournalReset();
  channel->CallChannel();
}

ValueChildren::ValueChildren(Ozm_Channel* channel) {
  JournalPause pause;
  for (int slot = 0; slot < 3 && slot < channel->GetChildCreationCount(); ++slot) {
    values[slot] = new StandInValue(0.5);
    channel->ConnectChild(slot, values[slot]);
  }
}

ValueChildren::~ValueChildren() {
  for (StandInValue* value : values) delete value;
}

CopyOperation FindCopyOperation(ValidationTarget& target, const char* symbol) {
  return reinterpret_cast<CopyOperation>(FindModuleSymbol(target.module, symbol));
}

Ozm_Channel* CopyOf(ValidationTarget& target, const KnownChannelType& type, Ozm_Channel* source) {
  const CopyOperation construct = FindCopyOperation(target, type.copyConstructorSymbol);
  if (!construct) return nullptr;
  Ozm_Channel* copy = static_cast<Ozm_Channel*>(::operator new(type.objectSize));
  construct(copy, source);
  return copy;
}
