// Rules a module's host calls must keep, read from the host's journal records: what the checks
// ask and what a fuzzer can ask of every run. A rule that finds a call gives its record's index,
// or -1; JournalLine(index) is its text, for a failure to quote.
#pragma once

class Ozm_Channel;
class Ozm_List;
struct JournalClear;

// Lookups of shared channels (GetSharedChannel) in the journal that found nothing.
int FailedLookups();

// The first lookup in the journal of a type `dependencies` does not hold.
int UndeclaredLookup(const Ozm_List& dependencies);

// The first GetChild of the journal for a slot outside the `declared` slots 0 to declared - 1.
int UndeclaredChildRead(int declared);

// What is wrong with a Clear on a device whose HasStencilBuffer answers `stencilAllowed`; null
// when nothing is.
const char* ClearFault(const JournalClear& clear, bool stencilAllowed);

// The first Clear of the journal that is not one the device takes, with what is wrong with it in
// `fault`.
int InvalidClear(bool stencilAllowed, const char** fault);

// The first Clear of the journal that no CheckRenderCount() -> true came before: a pass in a
// frame already rendered must clear nothing.
int ClearInRenderedFrame();

// Messages shown through ShowDebugMessage in the journal.
int ModuleMessages();

// Whether a GetDevice of the journal gave a device.
bool DeviceGiven();

// Whether the journal holds the base destructor of `channel`.
bool Destroyed(const Ozm_Channel* channel);
