// The class of a module's channel instances, found by its exported copy operations, and its size.
#include "channel-host/harness/module_file/channel_class.h"

#include <string.h>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/module_file/module_symbols.h"
#include "veltrane/base/format_text.h"

namespace {

// The decorated names of one class's members, made from the part of its copy constructor's
// name that names the class.
struct ClassNames {
  char copyConstructor[160];
  char assignment[160];
  char table[160];
  char shown[96];
};

bool EndsWith(const char* name, size_t length, const char* end) {
  const size_t endLength = strlen(end);
  return length >= endLength && strcmp(name + length - endLength, end) == 0;
}

#if defined(_WIN32)
// MSVC: ??0C@@QAE@ABV0@@Z, ??4C@@QAEAAV0@ABV0@@Z, ??_7C@@6B@; a nested class is "C@N".
const char ConstructorStart[] = "??0";
const char ConstructorEnd[] = "@@QAE@ABV0@@Z";
void NamesOf(const char* part, size_t length, ClassNames& names) {
  FormatText(names.copyConstructor, sizeof names.copyConstructor, "??0%.*s@@QAE@ABV0@@Z",
             static_cast<int>(length), part);
  FormatText(names.assignment, sizeof names.assignment, "??4%.*s@@QAEAAV0@ABV0@@Z",
             static_cast<int>(length), part);
  FormatText(names.table, sizeof names.table, "??_7%.*s@@6B@", static_cast<int>(length), part);
  FormatText(names.shown, sizeof names.shown, "%.*s", static_cast<int>(length), part);
}
// The exported table is the one the instance points at.
const size_t TableOffset = 0;
// The copy constructor as the module exports it.
void* CopyConstructor(const ChannelModule& module, const char* exportName,
                      const ClassNames& names) {
  return EndsWith(exportName, strlen(exportName), ConstructorEnd)
             ? FindModuleSymbol(module, names.copyConstructor)
             : nullptr;
}
#else
// Itanium: _ZN1CC1ERKS_, _ZN1CaSERKS_, _ZTV1C; a nested class is "1N1C", its table _ZTVN1N1CE.
const char ConstructorStart[] = "_ZN";
const char ConstructorEnd[] = "C1ERKS_";
const char BaseConstructorEnd[] = "C2ERKS_";
void NamesOf(const char* part, size_t length, ClassNames& names) {
  FormatText(names.copyConstructor, sizeof names.copyConstructor, "_ZN%.*sC1ERKS_",
             static_cast<int>(length), part);
  FormatText(names.assignment, sizeof names.assignment, "_ZN%.*saSERKS_", static_cast<int>(length),
             part);
  // The source names, joined by "::"; one name alone has its table without N...E.
  names.shown[0] = '\0';
  int pieces = 0;
  for (size_t at = 0; at < length && part[at] >= '0' && part[at] <= '9'; ++pieces) {
    size_t size = 0;
    while (at < length && part[at] >= '0' && part[at] <= '9') size = size * 10 + (part[at++] - '0');
    if (size > length - at) break;
    const size_t used = strlen(names.shown);
    FormatText(names.shown + used, sizeof names.shown - used, "%s%.*s", pieces ? "::" : "",
               static_cast<int>(size), part + at);
    at += size;
  }
  FormatText(names.table, sizeof names.table, pieces == 1 ? "_ZTV%.*s" : "_ZTVN%.*sE",
             static_cast<int>(length), part);
}
// The instance points past the offset-to-top and the type information at the table's start.
const size_t TableOffset = 2 * sizeof(void*);
// The copy constructor as the module exports it. An inline one that the module never calls
// itself, kept by CHANNEL_COPY_OPERATION, clang emits as the base-object constructor (C2) alone;
// that is the complete-object one's code when the class has no virtual bases, as a class without
// a table of its virtual tables (the VTT, beside its table of virtual operations) has none.
void* CopyConstructor(const ChannelModule& module, const char* exportName, ClassNames& names) {
  const size_t length = strlen(exportName);
  if (EndsWith(exportName, length, ConstructorEnd)) {
    return FindModuleSymbol(module, names.copyConstructor);
  }
  char tableOfTables[160];
  FormatText(tableOfTables, sizeof tableOfTables, "_ZTT%s", names.table + 4);
  if (!EndsWith(exportName, length, BaseConstructorEnd) ||
      FindModuleSymbol(module, names.copyConstructor) || FindModuleSymbol(module, tableOfTables)) {
    return nullptr;
  }
  FormatText(names.copyConstructor, sizeof names.copyConstructor, "%s", exportName);
  return FindModuleSymbol(module, exportName);
}
#endif

}  // namespace

bool FindChannelClass(const char* path, const ChannelModule& module, ChannelClass& found, char* why,
                      size_t whySize) {
  ModuleSymbols symbols;
  if (!symbols.Read(path, why, whySize)) return false;
  Ozm_Channel* instance = nullptr;
  {
    ModuleHeap heap(module, ModuleHeap::Counting);
    InHostCall call("InitDLL");
    instance = module.initDll();
    found.instanceSize = instance ? heap.BlockSize(instance) : 0;
  }
  if (!instance) {
    FormatText(why, whySize, "InitDLL gave null");
    return false;
  }
  const void* table = *reinterpret_cast<void**>(instance);
  {
    InHostCall call("the deleting destructor");
    delete instance;
  }
  int candidates = 0;
  bool matched = false;
  for (int i = 0; i < symbols.ExportCount() && !matched; ++i) {
    const char* name = symbols.ExportName(i);
    const size_t length = strlen(name);
    // Every variant's end has the same length.
    const size_t start = sizeof ConstructorStart - 1, end = sizeof ConstructorEnd - 1;
    if (length <= start + end || strncmp(name, ConstructorStart, start) != 0) continue;
    ClassNames names;
    NamesOf(name + start, length - start - end, names);
    void* construct = CopyConstructor(module, name, names);
    void* assign = FindModuleSymbol(module, names.assignment);
    if (!construct || !assign) continue;
    const char* exportedTable = static_cast<const char*>(FindModuleSymbol(module, names.table));
    matched = exportedTable && exportedTable + TableOffset == table;
    if (++candidates > 1 && !matched) continue;
    FormatText(found.name, sizeof found.name, "%s", names.shown);
    FormatText(found.constructorName, sizeof found.constructorName, "%s", names.copyConstructor);
    FormatText(found.assignmentName, sizeof found.assignmentName, "%s", names.assignment);
    found.construct = reinterpret_cast<CopyOperation>(construct);
    found.assign = reinterpret_cast<CopyOperation>(assign);
  }
  if (candidates == 0) {
    FormatText(why, whySize,
               "the module exports no copy constructor and assignment of a class (export the "
               "class and mark both CHANNEL_COPY_OPERATION, from host/module_entry.h)");
    return false;
  }
  if (candidates > 1 && !matched) {
    FormatText(why, whySize,
               "%d classes export copy operations, and no exported table of virtual operations "
               "says which InitDLL makes",
               candidates);
    return false;
  }
  return true;
}

void ChannelClassByNames(const ChannelModule& module, const char* constructorName,
                         const char* assignmentName, size_t instanceSize, ChannelClass& found) {
  found = ChannelClass();
  FormatText(found.constructorName, sizeof found.constructorName, "%s", constructorName);
  FormatText(found.assignmentName, sizeof found.assignmentName, "%s", assignmentName);
  if (constructorName[0]) {
    found.construct = reinterpret_cast<CopyOperation>(FindModuleSymbol(module, constructorName));
  }
  if (assignmentName[0]) {
    found.assign = reinterpret_cast<CopyOperation>(FindModuleSymbol(module, assignmentName));
  }
  found.instanceSize = instanceSize;
}

Ozm_Channel* CopyOf(const ChannelClass& type, Ozm_Channel* source) {
  if (!type.construct || type.instanceSize == 0) return nullptr;
  InHostCall call("a copy");
  Ozm_Channel* copy = static_cast<Ozm_Channel*>(NewModuleBlock(type.instanceSize));
  if (copy) type.construct(copy, source);
  return copy;
}

void Assign(const ChannelClass& type, Ozm_Channel* target, Ozm_Channel* source) {
  InHostCall call("an assignment");
  type.assign(target, source);
}
