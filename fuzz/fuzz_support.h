// What the archive-level fuzzers share: the input as a file in a fresh
// folder, and a component that never waits for a user.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "platform/ui_hooks.h"
#include "zip/zip_extractor.h"

namespace fuzz_support {

// A folder for one input, removed with everything in it afterwards.
class InputFolder {
 public:
  InputFolder(const uint8_t* data, size_t size) {
    path_ = std::filesystem::temp_directory_path() / ("zip-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::ofstream(path_ / "input.zip", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ~InputFolder() {
    std::error_code ignored;  // a file the run left read-only is still removed by the next input
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Archive() const { return platform::FromOsPath((path_ / "input.zip").string()); }
  std::string Destination() const { return platform::FromOsPath((path_ / "out").string()); }

 private:
  std::filesystem::path path_;
};

// No questions: every message gets its default answer, a missing end
// record is taken for damage (so the local headers are scanned), and no
// further part is offered.
inline void MakeUnattended(zip::TZipExtractor& zip) {
  zip.DoProcessMessages = false;
  zip.IncompleteZipMode = zip::izAssumeBad;
  zip.OnHandleMessage = [](zip::TZipExtractor*, int32_t, const std::string&, const std::string&, uint32_t,
                           int32_t& answer) { answer = platform::IDCANCEL; };
  zip.OnGetNextDisk = [](zip::TZipExtractor*, int32_t, std::string& name) { name.clear(); };
}

}  // namespace fuzz_support
