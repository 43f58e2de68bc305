// Archives from other producers: every one that Python's zipfile reads must
// list the same entries as its manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "zip/errors.h"
#include "zip/zip_extractor.h"
#include "tests/support/fixtures.h"
#include "tests/support/zip_archives.h"

using namespace testing_support;

namespace {

// Turns one archive's manifest rows into the ListedEntry form that ListEntries gives, so the two
// lists can be compared with ==. Size, method and CRC arrive as text, and the CRC is parsed as
// hex, so "5206ccff" becomes 0x5206CCFF. Encrypted is true only for "1".
std::vector<ListedEntry> Expected(const std::vector<ManifestEntry>& lines) {
  std::vector<ListedEntry> expected;
  for (const ManifestEntry& line : lines) {
    std::string name = line.entry;
    // Manifest names use '/' while listed names use '\\', so "sub/b.txt" becomes "sub\\b.txt".
    std::replace(name.begin(), name.end(), '/', '\\');
    expected.push_back({name, std::stoll(line.size), static_cast<uint16_t>(std::stoi(line.method)),
                        static_cast<uint32_t>(std::stoul(line.crc32, nullptr, 16)), line.encrypted == "1"});
  }
  // Both sides are sorted, so entry order in the manifest or the archive does not matter.
  std::sort(expected.begin(), expected.end());
  return expected;
}

// Rows whose note holds this phrase are dropped; every other row is checked.
bool PythonReadsIt(const ManifestEntry& line) { return line.note.find("not readable by Python") == std::string::npos; }

TEST(FixtureArchives, ListTheEntriesOfTheManifest) {
  REQUIRE_FIXTURES(fixtures);
  // Rows are grouped per archive so each archive is loaded once; std::map visits archives in name
  // order.
  std::map<std::string, std::vector<ManifestEntry>> byArchive;
  for (const ManifestEntry& line : ReadManifest(fixtures))
    if (PythonReadsIt(line)) byArchive[line.archive].push_back(line);
  // Without this guard, a manifest with no kept rows would let the loop pass vacuously.
  ASSERT_FALSE(byArchive.empty());

  for (const auto& [archive, lines] : byArchive) {
    SCOPED_TRACE(archive);
    zip::TZipExtractor extractor;
    // ASSERT returns from the whole test, so after one failed load no later archive is checked.
    ASSERT_NO_THROW(LoadArchive(extractor, fixtures + "/" + archive));
    std::vector<ListedEntry> listed = ListEntries(extractor.Entries());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, Expected(lines));
  }
}

// A file that starts like a local header but has no end record, and whose
// "version needed" (0x3030) is no real version either.
TEST(FixtureArchives, MalformedFileFailsAsItsReadingModeSays) {
  REQUIRE_FIXTURES(fixtures);
  const std::string path = fixtures + "/general/test_read_format_zip_malformed1.zip";
  struct Case {
    zip::TIncompleteZipMode mode;
    std::string message;
    bool nameKept;
    zip::TDirectoryFailure failure;
  };
  // Only izAssumeMulti keeps the name and raises EIncompleteZip. The other two modes share a
  // message and differ in exception type and DirectoryFailure.
  for (const Case& c : {Case{zip::izAssumeMulti, "Incomplete Zip File", true, zip::dfIncomplete},
                        Case{zip::izAssumeNotAZip, "Not a valid zip file!", false, zip::dfNotAZip},
                        Case{zip::izAssumeBad, "Not a valid zip file!", false, zip::dfNoLocalHeaders}}) {
    SCOPED_TRACE(c.mode);
    zip::TZipExtractor extractor;
    extractor.IncompleteZipMode = c.mode;
    try {
      LoadArchive(extractor, path);
      // Reached only if loading returns normally; an exception of another type leaves the test.
      ADD_FAILURE() << "read a malformed archive";
    } catch (const zip::EZipExtractorError& error) {
      EXPECT_EQ(error.what(), c.message);
      // Each of these three checks needs the error's type to match its own mode's exception and
      // none of the others.
      EXPECT_EQ(c.mode == zip::izAssumeMulti, dynamic_cast<const zip::EIncompleteZip*>(&error) != nullptr);
      EXPECT_EQ(c.mode == zip::izAssumeNotAZip, dynamic_cast<const zip::ENotAZipFile*>(&error) != nullptr);
      EXPECT_EQ(c.mode == zip::izAssumeBad, dynamic_cast<const zip::EBadZipFile*>(&error) != nullptr);
    }
    EXPECT_EQ(!extractor.ZipName().empty(), c.nameKept);
    EXPECT_EQ(extractor.DirectoryFailure, c.failure);
    // No entry list is left after any of these failures.
    EXPECT_EQ(extractor.Entries(), nullptr);
  }
}

}  // namespace
