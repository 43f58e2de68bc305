/*
 * Makes and removes the scratch folders tests write into, and converts between the UTF-8 strings
 * the tests use and std::filesystem paths. ScratchDir keeps its folder as a UTF-8 OS path, and
 * Internal passes that to platform::FromOsPath for the engine's form. WriteFile and ReadFile open
 * files through OsPath, so names outside ASCII are read as UTF-8.
 */
#include "tests/support/scratch_dir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/paths.h"

namespace testing_support {

// Building from a u8string makes the bytes read as UTF-8 rather than the native narrow encoding.
std::filesystem::path OsPath(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

namespace {

// The inverse of OsPath, giving the path's bytes back as UTF-8.
std::string Utf8Of(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

// A random name that nothing has taken: create_directory fails for a name
// that exists, so no other test's folder is ever reused.
ScratchDir::ScratchDir() {
  std::random_device random;
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  // Up to 100 names are tried; when every one is taken the constructor throws.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    char name[32];
    // Eight hex digits of a 32-bit random value, such as updater-test-0a1b2c3d.
    std::snprintf(name, sizeof name, "updater-test-%08x", static_cast<unsigned>(random()));
    std::error_code error;
    // With the error_code overload a failure is a false return, not an exception, and a name that
    // already exists also returns false, so the loop just tries again.
    if (std::filesystem::create_directory(temp / name, error)) path_ = Utf8Of(temp / name);
  }
  if (path_.empty()) throw std::runtime_error("cannot make a scratch folder");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Read-only files and folders left by a test must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  // Errors are ignored so the destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::Internal() const { return platform::FromOsPath(path_); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(OsPath(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(OsPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  // Streaming the whole buffer keeps every byte, zeros included.
  content << in.rdbuf();
  return content.str();
}

}  // namespace testing_support
