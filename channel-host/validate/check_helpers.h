// What checks of instances share: a pass in a frame of its own, Value children, and saved
// settings changed.
#pragma once

#include <stddef.h>

#include "channel-host/harness/channel_rules/raw_channel.h"
#include "channel-host/harness/channel_rules/saved_channel.h"
#include "channel-host/validate/check_result.h"
#include "channel-host/validate/validation_target.h"
#include "host/ozm_channel.h"
#include "veltrane/engine/standin_value.h"

// Frames enough that a fault of a small fixed buffer, filled frame by frame, shows.
inline constexpr int ManyFrames = 64;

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

// Runs `passes` on a new instance, then on a copy of it and on an instance that loaded what it
// saved, while each returns true; `when` is "", " of a copy" or " after a load".
typedef bool (*PassesWatched)(ValidationTarget& target, Ozm_Channel* channel, const char* when,
                              CheckResult& result);
void PassesOfEachInstance(ValidationTarget& target, PassesWatched passes, CheckResult& result);

// A rule the journal of an instance's calls keeps: it learns what it needs from the instance once
// it is made, and then says what the journal shows broken, or null.
// (Not pure virtual: the Windows target's runtime has no _purecall.)
class JournalRule {
 public:
  virtual void Learn(RawChannel&) {}
  virtual const char* Broken() { return nullptr; }
};

// Makes an instance and asks the rule after each of its calls, with the journal reset before
// each: its construction, three passes with Value children, a save, a load, a copy and an
// assignment, and its deletion. The call after which the rule first found something broken, as
// "the constructor", "a pass", "saving", "loading", "copying" or "deleting", with what it found
// in `broken`; null when none.
const char* FirstBrokenCall(ValidationTarget& target, JournalRule& rule, const char** broken);

// The channel's saved bytes, or an empty file when it could not save.
void SaveOrEmpty(ValidationTarget& target, Ozm_Channel* channel, FileBytes& file);

// A new instance with settings other than its defaults: what it saves, each payload byte of its
// own blocks changed, loaded back into it.
Ozm_Channel* NewChangedChannel(ValidationTarget& target);
