/*
 * Locates the shared fixtures folder and reads its manifest.tsv into one ManifestEntry per line.
 * The folder comes from the SHARED_DIR environment variable, or from ../shared when that is unset.
 * It is returned as a normalized absolute path, or as nothing when it is not a directory.
 */
#include "tests/support/fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>


namespace testing_support {

std::optional<std::string> FixturesDir() {
  const char* shared = std::getenv("SHARED_DIR");
  std::string dir = std::string(shared ? shared : "../shared") + "/fixtures/zip";
  if (!std::filesystem::is_directory(dir)) return std::nullopt;
  // Absolute, so that tests may run peers in folders of their own.
  return std::filesystem::absolute(dir).lexically_normal().string();
}

std::vector<ManifestEntry> ReadManifest(const std::string& fixturesDir) {
  std::vector<ManifestEntry> entries;
  std::ifstream in(fixturesDir + "/manifest.tsv");
  std::string line;
  // When the manifest cannot be opened, this getline fails and the loop never runs, so the result
  // is an empty vector.
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    // A short line is padded with empty fields and a long one is cut to eight, so missing trailing
    // columns read as "".
    fields.resize(8);
    entries.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]});
  }
  return entries;
}

}  // namespace testing_support
