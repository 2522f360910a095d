// Windows only: redirects one function that a loaded module imports by name, by rewriting that
// entry of the module's own import address table. Only the module's calls through the import
// reach the replacement; the rest of the process keeps the original. An ImportPatch puts the
// original back when it ends; RedirectImport keeps the replacement for the process's life.
#pragma once

// The original that `module`'s import of library!function led to, now leading to `replacement`;
// null when the module does not import it (then nothing was changed). Takes no memory: a watch
// that patches for good holds nothing the heap rules could count as the module's.
void* RedirectImport(void* module, const char* library, const char* function, void* replacement);

// The modules a watch has patched for good, each once; a fixed few, in static storage.
class PatchedModules {
 public:
  // True when `module` is not among them and there was room for it: the caller patches it now.
  bool Add(void* module);

 private:
  static const int Most = 8;
  void* modules[Most];
  int count;
};

class ImportPatch {
 public:
  // `module` is the module's handle; `library` is matched without regard to case.
  ImportPatch(void* module, const char* library, const char* function, void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // False when the module does not import the function (then nothing was changed).
  bool Applied() const { return entry != nullptr; }
  void* Original() const { return original; }

 private:
  void** entry;
  void* original;
};
