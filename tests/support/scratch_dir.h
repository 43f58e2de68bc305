// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes away.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// A system path given as UTF-8 (as the tests write them) for the standard
// library, which reads a plain string in the ANSI code page on Windows.
std::filesystem::path OsPath(const std::string& utf8);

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
