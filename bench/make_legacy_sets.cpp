// Writes the legacy benchmark set: 20 MB of text-like and binary files in
// WORKDIR/legacy/set, and the same files shrunk, reduced (factor 4) and
// imploded by the test encoders in WORKDIR/legacy/{shrunk,reduced,imploded}.zip.
//
//   make_legacy_sets WORKDIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/legacy_encoders.h"
#include "tests/support/sample_data.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Binary data a compressor can do something with: records of counters,
// small numbers and some noise, as program data files hold.
std::string BinaryLike(size_t size, uint32_t seed) {
  std::string noise = SampleNoise(size, seed);
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    size_t field = i % 16;
    out[i] = field < 4 ? static_cast<char>((i / 16) >> (8 * field)) : field < 12 ? static_cast<char>(noise[i] & 0x0F) : noise[i];
  }
  return out;
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_legacy_sets WORKDIR\n");
    return 2;
  }
  fs::path root = fs::path(argv[1]) / "legacy";
  if (fs::exists(root / "imploded.zip")) return 0;  // made once
  fs::create_directories(root / "set");
  std::vector<std::pair<std::string, std::string>> files;
  for (uint32_t i = 0; i < 6; ++i) files.push_back({"text" + std::to_string(i) + ".txt", SampleText(2'500'000, i + 1)});
  for (uint32_t i = 0; i < 2; ++i) files.push_back({"data" + std::to_string(i) + ".bin", BinaryLike(2'500'000, i + 1)});
  for (const auto& [name, content] : files) Write(root / "set" / name, content);

  struct Method {
    const char* archive;
    uint16_t method;
    uint16_t flags;
    std::string (*encode)(const std::string&);
  };
  const Method methods[] = {
      {"shrunk.zip", 1, 0, [](const std::string& s) { return Shrink(s); }},
      {"reduced.zip", 5, 0, [](const std::string& s) { return Reduce(s); }},
      {"imploded.zip", 6, ImplodeFlags({}), [](const std::string& s) { return Implode(s); }},
  };
  for (const Method& m : methods) {
    std::vector<ArchiveEntry> entries;
    for (const auto& [name, content] : files)
      entries.push_back({.name = name, .content = content, .method = m.method, .flags = m.flags, .data = m.encode(content)});
    Write(root / m.archive, BuildArchive(entries));
    std::fprintf(stderr, "made %s\n", (root / m.archive).c_str());
  }
  return 0;
}
