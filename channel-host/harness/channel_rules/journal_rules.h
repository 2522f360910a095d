// Rules a module's host calls must keep, read from the host's journal: what the checks ask and
// what a fuzzer can ask of every run.
#pragma once

class Ozm_List;

// Lookups of shared channels (GetSharedChannel) in the journal that found nothing.
int FailedLookups();

// The type, as GUID text, of the first lookup in the journal of a type `dependencies` does not
// hold, or null.
const char* UndeclaredLookup(const Ozm_List& dependencies);

// The first GetChild of the journal for a slot outside the `declared` slots 0 to declared - 1,
// with that slot in `slot`; null when every slot read is declared.
const char* UndeclaredChildRead(int declared, int* slot);

// What is wrong with a Clear call, as its journal line shows it, on a device whose
// HasStencilBuffer answers `stencilAllowed`; null when nothing is.
const char* ClearFault(const char* line, bool stencilAllowed);

// The first Clear of the journal that is not one the device takes, with what is wrong with it in
// `fault`; null when every Clear is valid.
const char* InvalidClear(bool stencilAllowed, const char** fault);

// The first Clear of the journal that no CheckRenderCount() -> true came before: a pass in a
// frame already rendered must clear nothing. Null when there is none.
const char* ClearInRenderedFrame();

// Messages shown through ShowDebugMessage in the journal.
int ModuleMessages();
