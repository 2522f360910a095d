// A channel class's copy constructor and copy assignment, found among the module's exports by
// their decorated names, so that any module's copies can be made without knowing its type.
#pragma once

#include "module_symbols.h"

struct CopyOperationNames {
  char constructor[160];  // empty when the class exports none
  char assignment[160];
};

// The copy operations of the first exported class with a copy constructor, and its assignment
// when it exports one too (MSVC: ??0C@@QAE@ABV0@@Z and ??4C@@QAEAAV0@ABV0@@Z; Itanium:
// _ZN1CC1ERKS_ and _ZN1CaSERKS_); false when no class exports a copy constructor or assignment.
bool FindCopyOperations(const ModuleSymbols& symbols, CopyOperationNames& names);
