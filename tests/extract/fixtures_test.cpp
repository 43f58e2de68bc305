// The shared archives from other producers: every entry of a method the
// engine decodes comes out with the SHA-256 of the manifest (Reduce, which
// no peer decodes, with that of the entries of the same CRC-32).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/encoding.h"
#include "tests/extract/extract_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/inflaters.h"
#include "tests/support/scratch_dir.h"

namespace extract_test {
namespace {

using namespace testing_support;

bool Decodable(const ManifestEntry& row) {
  // Methods 0 to 6 and 8 are the ones decoded here. A row also needs encrypted "0" and a known
  // hash, since a sha256 of "-" leaves the row out.
  static const std::set<std::string> kDecoded = {"0", "1", "2", "3", "4", "5", "6", "8"};
  return kDecoded.contains(row.method) && row.encrypted == "0" && row.sha256 != "-";
}

class ExtractFixtures : public WithEachInflater {};
INSTANTIATE_FOR_EACH_INFLATER(ExtractFixtures);

// Rows are grouped by archive, so each archive is extracted once and each of its decodable entries
// is checked against the manifest.
TEST_P(ExtractFixtures, EveryDecodedEntryMatchesTheManifest) {
  REQUIRE_FIXTURES(fixtures);
  std::map<std::string, std::vector<ManifestEntry>> byArchive;
  for (const ManifestEntry& row : ReadManifest(fixtures))
    if (Decodable(row)) byArchive[row.archive].push_back(row);
  // An empty map would mean nothing was checked, so that case fails rather than passing.
  ASSERT_FALSE(byArchive.empty());

  for (const auto& [archive, rows] : byArchive) {
    SCOPED_TRACE(archive);
    ScratchDir dir;
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    zip.Inflater = Inflater();
    std::vector<std::string> messages;
    zip.OnHandleMessage = [&](zip::TZipExtractor*, int32_t, const std::string& text, const std::string&, uint32_t,
                              int32_t&) { messages.push_back(text); };
    EventLog log(zip);
    try {
      Extract(zip, fixtures + "/" + archive, dir / "out");
    } catch (const std::exception& error) {
      // An archive that raises is reported, and the loop moves on to the next archive, so one
      // failure does not hide the others.
      ADD_FAILURE() << "UnZip raised: " << error.what();
      continue;
    }
    for (const ManifestEntry& row : rows) {
      std::string path = dir / ("out/" + row.entry);
      // Names ending in '/' are directory entries and only need to exist as directories.
      if (row.entry.back() == '/') {
        EXPECT_TRUE(std::filesystem::is_directory(path)) << row.entry;
        continue;
      }
      // ASSERT ends the whole test at the first missing file and prints the event log, which shows
      // what the run did with that entry.
      ASSERT_TRUE(std::filesystem::exists(path)) << row.entry << "\n" << ::testing::PrintToString(log.Lines());
      EXPECT_EQ(Sha256Hex(ReadFile(path)), row.sha256) << row.entry;
    }
  }
}

}  // namespace
}  // namespace extract_test
