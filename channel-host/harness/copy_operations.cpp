/*
 * Searches a module's export names for a class's copy constructor and copy assignment by matching
 * the fixed text that the platform's C++ ABI puts around the class name. One pass settles on the
 * first copy constructor, and a second looks for an assignment whose class part is the same.
 * Without a constructor, the first assignment found is taken.
 */
#include "copy_operations.h"

#include <string.h>

#include "../../veltrane/format_text.h"

namespace {

#if defined(_WIN32)
const char ConstructorPrefix[] = "??0";
// QAE marks a public __thiscall member, the 32-bit x86 form; 64-bit MSVC decorates these members
// differently, so its names do not match.
const char ConstructorSuffix[] = "@@QAE@ABV0@@Z";
const char AssignmentPrefix[] = "??4";
const char AssignmentSuffix[] = "@@QAEAAV0@ABV0@@Z";
#else
const char ConstructorPrefix[] = "_ZN";
const char ConstructorSuffix[] = "C1ERKS_";
const char AssignmentPrefix[] = "_ZN";
const char AssignmentSuffix[] = "aSERKS_";
#endif

// The class part of `name` (between the prefix and the suffix), or 0 when it is not such a name.
size_t ClassPart(const char* name, const char* prefix, const char* suffix) {
  const size_t length = strlen(name), prefixLength = strlen(prefix), suffixLength = strlen(suffix);
  // Requiring more than both lengths rules out an empty class part and a suffix that overlaps the
  // prefix. For _ZN1CC1ERKS_ the result is 12 - 3 - 7 = 2, the length of "1C".
  if (length <= prefixLength + suffixLength || strncmp(name, prefix, prefixLength) != 0 ||
      strcmp(name + length - suffixLength, suffix) != 0) {
    return 0;
  }
  return length - prefixLength - suffixLength;
}

}  // namespace

bool FindCopyOperations(const ModuleSymbols& symbols, CopyOperationNames& names) {
  names.constructor[0] = names.assignment[0] = '\0';
  const char* className = nullptr;
  size_t classLength = 0;
  for (int i = 0; i < symbols.ExportCount() && !className; ++i) {
    const char* name = symbols.ExportName(i);
    classLength = ClassPart(name, ConstructorPrefix, ConstructorSuffix);
    if (classLength) {
      // This points into the export's own name, not a copy, so that string must stay in place
      // through the second loop.
      className = name + strlen(ConstructorPrefix);
      FormatText(names.constructor, sizeof names.constructor, "%s", name);
    }
  }
  for (int i = 0; i < symbols.ExportCount() && !names.assignment[0]; ++i) {
    const char* name = symbols.ExportName(i);
    const size_t length = ClassPart(name, AssignmentPrefix, AssignmentSuffix);
    // `className` runs on into the suffix, so the lengths must be equal before that many
    // characters are compared; otherwise a class whose name merely begins another's could match.
    if (length && (!className || (length == classLength &&
                                  !strncmp(name + strlen(AssignmentPrefix), className, length)))) {
      FormatText(names.assignment, sizeof names.assignment, "%s", name);
    }
  }
  return names.constructor[0] || names.assignment[0];
}
