// What checks of instances share: a pass in a frame of its own, Value children, and copies made
// with the module's own copy constructor.
#pragma once

#include "../../host/ozm_channel.h"
#include "../../veltrane/standin_value.h"
#include "../known_types.h"
#include "../raw_channel.h"
#include "validation.h"

// Runs one pass in a new frame; the journal then holds only the pass's calls.
void Pass(Ozm_Channel* channel);

// Value children, at 0.5, in the first three declared slots.
struct ValueChildren {
  explicit ValueChildren(Ozm_Channel* channel);
  ~ValueChildren();
  ValueChildren(const ValueChildren&) = delete;
  ValueChildren& operator=(const ValueChildren&) = delete;

  StandInValue* values[3] = {nullptr, nullptr, nullptr};
};

typedef void*(MEMBER_CALL* CopyOperation)(void* self, const void* source);

// The module's exported copy operation of that name, or null.
CopyOperation FindCopyOperation(ValidationTarget& target, const char* symbol);

// A copy of `source` made by the module's copy constructor, or null when it exports none.
Ozm_Channel* CopyOf(ValidationTarget& target, const KnownChannelType& type, Ozm_Channel* source);
