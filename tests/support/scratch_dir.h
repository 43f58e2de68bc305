// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes away.
#pragma once

#include <string>

namespace testing_support {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The folder as the OS names it ("/tmp/updater-test-XXXXXX").
  const std::string& Path() const { return path_; }
  // A name inside it, OS form.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The folder in the program's internal form ("\tmp\updater-test-XXXXXX").
  std::string Internal() const;

 private:
  std::string path_;
};

// Whole-file helpers (OS paths).
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace testing_support
