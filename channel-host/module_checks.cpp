// Checks of the module file and its type record.
#include <string.h>

#include "../veltrane/format_text.h"
#include "../veltrane/journal.h"
#include "../veltrane/ozm_list.h"
#include "check_functions.h"
#include "known_types.h"

void CheckEntryPoints(ValidationTarget&, CheckResult&) {
  // The runner fails this check itself when an entry point is missing.
}

void CheckGetTypeStable(ValidationTarget& target, CheckResult& result) {
  ChannelType* first = target.module.getType();
  unsigned char before[sizeof(ChannelType)];
  memcpy(before, first, sizeof before);
  // Damage what GetType writes; the call must write it all again.
  memset(first->name, 'x', strlen(first->name));
  first->primaryGuid = ZeroGuid;
  first->secondaryGuid = ZeroGuid;
  first->kindCode ^= 0x5a5a;
  ChannelType* second = target.module.getType();
  if (second != first) {
    Fail(result, "another address on the second call", "the same address on every call");
    return;
  }
  for (unsigned i = 0; i < sizeof before; ++i) {
    if (reinterpret_cast<unsigned char*>(second)[i] != before[i]) {
      char observed[96];
      FormatText(observed, sizeof observed, "byte %u of the record differs after a second call", i);
      Fail(result, observed, "the same 132 bytes");
      return;
    }
  }
}

void CheckFileName(ValidationTarget& target, CheckResult& result) {
  char expected[ModuleFileNameSize];
  ModuleFileNameFor(target.module.getType()->primaryGuid, expected);
  const char* name = ModuleFileName(target.path);
  if (strcmp(name, expected) != 0) Fail(result, name, expected);
}

void CheckDependencies(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* channel = target.module.initDll();
  Ozm_List dependencies;
  channel->DoDependencyInit(&dependencies);
  delete channel;
  for (int i = 0; i < dependencies.Count(); ++i) {
    if (HostProvidesType(dependencies.At(i))) continue;
    char guidText[GuidTextSize];
    FormatGuid(dependencies.At(i), guidText);
    char observed[96];
    FormatText(observed, sizeof observed, "a dependency on %s", guidText);
    Fail(result, observed, "dependencies on DirectGraphics or Value only");
    return;
  }
}
