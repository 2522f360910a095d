// Rules every channel module holds, judged on the host's journal of what it called: the
// validator's checks and the fuzzer's steps both ask them, so each is written once here.
#pragma once

// What is wrong with one journaled Clear call on a device whose HasStencilBuffer answers
// `stencilAllowed`; null when nothing is.
const char* ClearFault(const char* line, bool stencilAllowed);

// The first Clear of the journal that is not one the device takes, with what is wrong with it in
// `fault`; null when every Clear is valid.
const char* InvalidClear(bool stencilAllowed, const char** fault);

// The first Clear of the journal that no CheckRenderCount() -> true came before: a pass in a
// frame already rendered must clear nothing. Null when there is none.
const char* ClearInRenderedFrame();

// Lookups of shared channels in the journal that found nothing.
int FailedLookups();

// Messages shown through ShowDebugMessage in the journal.
int ModuleMessages();
