// The archives from other producers in ../shared/fixtures/zip and their
// manifest. Tests that need them skip, saying why, when the folder is absent.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// The fixtures folder (OS path), or nothing when ../shared is not there.
std::optional<std::string> FixturesDir();

// One line of manifest.tsv.
struct ManifestEntry {
  std::string archive;  // relative to the fixtures folder, e.g. "general/bla.zip"
  std::string entry;    // name as stored ("-" for none)
  std::string method, encrypted, size, crc32, sha256, note;
};
std::vector<ManifestEntry> ReadManifest(const std::string& fixturesDir);

// SHA-256 of bytes as 64 lower-case hex digits.
std::string Sha256Hex(const std::string& bytes);

}  // namespace testing_support

// Skips the current test when the shared fixtures are not beside the project.
#define REQUIRE_FIXTURES(dirVariable)                                                   \
  auto dirVariable##Found = ::testing_support::FixturesDir();                          \
  if (!dirVariable##Found) GTEST_SKIP() << "../shared/fixtures/zip is absent: skipped"; \
  const std::string dirVariable = *dirVariable##Found
