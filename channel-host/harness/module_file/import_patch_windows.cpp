// Windows: one function a loaded module imports, redirected in its own import address table.
#include "channel-host/harness/module_file/import_patch_windows.h"

#include <string.h>
#include <windows.h>

namespace {

template <typename Pointer>
Pointer At(unsigned char* base, DWORD offset) {
  return reinterpret_cast<Pointer>(base + offset);
}

// The module's import address table entry for library!function, or null.
void** FindImportEntry(void* module, const char* library, const char* function) {
  unsigned char* base = static_cast<unsigned char*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const IMAGE_NT_HEADERS32* headers = At<const IMAGE_NT_HEADERS32*>(base, dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (const IMAGE_IMPORT_DESCRIPTOR* descriptor =
           At<const IMAGE_IMPORT_DESCRIPTOR*>(base, imports.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    if (_stricmp(At<const char*>(base, descriptor->Name), library) != 0) continue;
    // The name table lies beside the address table, which the loader has overwritten.
    const IMAGE_THUNK_DATA32* names = At<const IMAGE_THUNK_DATA32*>(
        base,
        descriptor->OriginalFirstThunk ? descriptor->OriginalFirstThunk : descriptor->FirstThunk);
    void** addresses = At<void**>(base, descriptor->FirstThunk);
    for (int i = 0; names[i].u1.AddressOfData != 0; ++i) {
      if (IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal)) continue;
      const IMAGE_IMPORT_BY_NAME* name =
          At<const IMAGE_IMPORT_BY_NAME*>(base, names[i].u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(name->Name), function) == 0) return &addresses[i];
    }
  }
  return nullptr;
}

// The table is read-only once the loader has filled it.
bool WriteEntry(void** entry, void* value) {
  DWORD protection = 0;
  if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection)) return false;
  *entry = value;
  VirtualProtect(entry, sizeof *entry, protection, &protection);
  return true;
}

}  // namespace

void* RedirectImport(void* module, const char* library, const char* function, void* replacement) {
  void** entry = FindImportEntry(module, library, function);
  if (!entry) return nullptr;
  void* original = *entry;
  return WriteEntry(entry, replacement) ? original : nullptr;
}

bool PatchedModules::Add(void* module) {
  for (int i = 0; i < count; ++i) {
    if (modules[i] == module) return false;
  }
  if (count == Most) return false;
  modules[count++] = module;
  return true;
}

ImportPatch::ImportPatch(void* module, const char* library, const char* function, void* replacement)
    : entry(FindImportEntry(module, library, function)), original(nullptr) {
  if (!entry) return;
  original = *entry;
  if (!WriteEntry(entry, replacement)) entry = nullptr;
}

ImportPatch::~ImportPatch() {
  if (entry) WriteEntry(entry, original);
}
