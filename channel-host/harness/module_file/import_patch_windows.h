// Windows only: redirects one function that a loaded module imports by name, by rewriting that
// entry of the module's own import address table. Only the module's calls through the import
// reach the replacement; the rest of the process keeps the original. The destructor puts the
// original back.
#pragma once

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
