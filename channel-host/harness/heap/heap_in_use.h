// The bytes the C runtime's heap holds for the process now, to tell whether what a run made was
// all given back; -1 where the heap cannot say.
#pragma once

long HeapInUse();
