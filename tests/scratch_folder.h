// A folder of one test's own for the files it writes, so that tests running side by side, or a
// file another run or user left behind, never meet it.
#pragma once

#include <string>

class ScratchFolder {
 public:
  // Made new under the test temporary folder, named from `stem`; throws when it cannot be.
  explicit ScratchFolder(const std::string& stem);
  // Removed with everything in it.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Folder() const { return folder_; }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};
