// Rules a module's host calls must keep, read from the host's journal: what the checks ask and
// what a fuzzer can ask of every run.
#pragma once

class Ozm_List;

// Lookups of shared channels (GetSharedChannel) in the journal that found nothing.
int FailedLookups();

// The type, as GUID text, of the first lookup in the journal of a type `dependencies` does not
// hold, or null.
const char* UndeclaredLookup(const Ozm_List& dependencies);

// What is wrong with a Clear call, as its journal line shows it, on a device whose
// HasStencilBuffer answers `stencilAllowed`; null when nothing is.
const char* ClearFault(const char* line, bool stencilAllowed);
