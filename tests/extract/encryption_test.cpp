// Traditional encryption: archives made by Info-ZIP zip -P and 7-Zip's
// ZipCrypto extract with the right password, are skipped without it and
// leave no file; OnBadPassword supplies passwords; OnDecrypt replaces the
// built-in decryption of compressed (not stored) data.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/extract/extract_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_command.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "zip/decode/decompress_state.h"
#include "zip/extract/zip_crypto.h"

namespace extract_test {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr const char* kPassword = "s3cret pass";

struct Producer {
  const char* name;
  std::string command;  // run inside the tree; writes ../a.zip
};

std::vector<Producer> Producers() {
  std::string password = ShellQuote(kPassword);
  return {
      {"zip -P deflated", "zip -q -P " + password + " ../a.zip big.txt small.txt noise.bin"},
      {"zip -P stored", "zip -q -0 -P " + password + " ../a.zip big.txt small.txt noise.bin"},
      // To a pipe zip cannot seek back: data descriptors, and the check byte
      // comes from the time.
      {"zip -P to a pipe", "zip -q -P " + password + " - big.txt small.txt noise.bin | cat > ../a.zip"},
      {"7zz ZipCrypto deflated", "7zz a -tzip -mem=ZipCrypto -p" + password + " -bso0 -bsp0 ../a.zip big.txt small.txt noise.bin"},
      {"7zz ZipCrypto stored",
       "7zz a -tzip -mx=0 -mem=ZipCrypto -p" + password + " -bso0 -bsp0 ../a.zip big.txt small.txt noise.bin"},
  };
}

const std::map<std::string, std::string>& Files() {
  static const std::map<std::string, std::string> kFiles = {
      {"big.txt", SampleText(100000, 4)}, {"small.txt", "tiny"}, {"noise.bin", SampleNoise(70000, 6)}};
  return kFiles;
}

std::string MakeArchive(const ScratchDir& dir, const Producer& producer) {
  fs::create_directories(dir / "tree");
  for (const auto& [name, content] : Files()) WriteFile(dir / ("tree/" + name), content);
  RunOrFail(producer.command, dir / "tree");
  return dir / "a.zip";
}

TEST(Encryption, TheRightPasswordExtractsEveryProducersArchive) {
  for (const Producer& producer : Producers()) {
    SCOPED_TRACE(producer.name);
    ScratchDir dir;
    std::string archive = MakeArchive(dir, producer);
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    zip.Password = kPassword;
    EXPECT_EQ(Extract(zip, archive, dir / "out"), 3);
    for (const auto& [name, content] : Files()) EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == content) << name;
  }
}

// Extracts archive into dir/out with password: every entry must be skipped
// as a wrong password, and no file made. False when one was not.
bool EveryEntrySkippedAsAWrongPassword(const std::string& archive, const std::string& password, const ScratchDir& dir) {
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  zip.Password = password;
  EventLog log(zip);
  bool skipped = Extract(zip, archive, dir / "out") == 0 && log.Only("skip").size() == 3u;
  for (const std::string& line : log.Only("skip")) {
    EXPECT_EQ(line.rfind("skip srBadPassword ", 0), 0u) << line;
    skipped = skipped && line.rfind("skip srBadPassword ", 0) == 0;
  }
  for (const auto& [name, content] : Files()) {
    EXPECT_FALSE(fs::exists(dir / ("out/" + name))) << name;
    skipped = skipped && !fs::exists(dir / ("out/" + name));
  }
  return skipped;
}

TEST(Encryption, NoOrAWrongPasswordSkipsEveryEntryWithoutAFile) {
  for (const Producer& producer : Producers()) {
    for (const char* password : {"", "wrong"}) {
      SCOPED_TRACE(std::string(producer.name) + ", password '" + password + "'");
      ScratchDir dir;
      EXPECT_TRUE(EveryEntrySkippedAsAWrongPassword(MakeArchive(dir, producer), password, dir));
    }
  }
}

// One wrong password in 256 passes the check byte; the data it decrypts are
// noise, which the inflater may reject outright. Such an entry is skipped as
// a wrong password, like every other, and the run goes on.
TEST(Encryption, AWrongPasswordThatPassesTheCheckByteIsStillAWrongPassword) {
  ScratchDir dir;
  const std::string archive = MakeArchive(dir, Producers()[0]);  // deflated entries
  for (int attempt = 0; attempt < 1500; ++attempt) {
    const std::string password = "wrong " + std::to_string(attempt);
    SCOPED_TRACE(password);
    ASSERT_TRUE(EveryEntrySkippedAsAWrongPassword(archive, password, dir));
  }
}

TEST(Encryption, OnBadPasswordAnswersAreTriedAndKept) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // given in turn; the last repeats
    int32_t extracted;
    int asked;
  };
  const Case cases[] = {
      // The right answer after a wrong one; later entries use it unasked.
      {"wrong, then right", {"wrong", kPassword}, 3, 2},
      // An unchanged answer gives the entry up.
      {"unchanged answer", {""}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string archive = MakeArchive(dir, Producers()[0]);
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    int asked = 0;
    zip.OnBadPassword = [&](zip::TZipExtractor*, int32_t, std::string& password) {
      password = c.answers[std::min<size_t>(static_cast<size_t>(asked++), c.answers.size() - 1)];
    };
    EXPECT_EQ(Extract(zip, archive, dir / "out"), c.extracted);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(Encryption, TheFixturesExtractWithTheirPasswords) {
  REQUIRE_FIXTURES(fixtures);
  ScratchDir dir;
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  EventLog log(zip);
  // The partly encrypted archive: the plain entry only. The other uses
  // PKWARE's strong encryption, which no password opens here: it fails as
  // one whose data do not check out, saying why, and no password is tried.
  std::vector<std::string> messages;
  zip.OnHandleMessage = [&](zip::TZipExtractor*, int32_t, const std::string& text, const std::string&, uint32_t,
                            int32_t&) { messages.push_back(text); };
  EXPECT_EQ(Extract(zip, fixtures + "/general/test_read_format_zip_encryption_partially.zip", dir / "part"), 1);
  EXPECT_TRUE(fs::exists(dir / "part/bar.txt"));
  EXPECT_FALSE(fs::exists(dir / "part/foo.txt"));
  EXPECT_EQ(log.Only("skip"), std::vector<std::string>{});
  EXPECT_EQ(log.Only("badcrc"), std::vector<std::string>{"badcrc 00000000 5206ccff 1"});
  EXPECT_EQ(zip.EntryFailure, zip::efStrongEncryption);
  EXPECT_EQ(messages, std::vector<std::string>{"foo.txt: strong encryption is not supported"});

  zip.Password = "12345678";
  EXPECT_EQ(Extract(zip, fixtures + "/general/test_read_format_zip_traditional_encryption_data.zip", dir / "data"), 2);
  for (const ManifestEntry& row : ReadManifest(fixtures)) {
    if (row.archive != "general/test_read_format_zip_traditional_encryption_data.zip") continue;
    EXPECT_EQ(Sha256Hex(ReadFile(dir / ("data/" + row.entry))), row.sha256) << row.entry;
  }
}

TEST(Encryption, OnDecryptServesCompressedDataAndStoredDataKeepTheBuiltInRoutine) {
  ScratchDir dir;
  fs::create_directories(dir / "tree");
  WriteFile(dir / "tree/stored.bin", SampleNoise(40000, 3));
  WriteFile(dir / "tree/deflated.txt", SampleText(300000, 3));
  RunOrFail("zip -q -P " + ShellQuote(kPassword) + " -n .bin ../a.zip stored.bin deflated.txt", dir / "tree");
  // The handler's keys start from the password and the deflated entry's
  // header, which it reads itself from the archive: local header, name,
  // then the 12 bytes.
  std::string archive = ReadFile(dir / "a.zip");
  size_t local = archive.find(std::string("PK\x03\x04", 4), archive.find("stored.bin"));
  auto u16 = [&](size_t at) { return static_cast<uint8_t>(archive[at]) | static_cast<uint8_t>(archive[at + 1]) << 8; };
  size_t header = local + 30 + static_cast<size_t>(u16(local + 26)) + static_cast<size_t>(u16(local + 28));
  zip::TZipCrypto keys;
  keys.Init(kPassword);
  std::string twelve = archive.substr(header, 12);
  keys.Decrypt({reinterpret_cast<uint8_t*>(twelve.data()), 12});

  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  zip.Password = kPassword;
  std::vector<int32_t> blocks;
  zip.OnDecrypt = [&](zip::TZipExtractor*, uint8_t* buffer, int32_t length, const std::string& password) {
    EXPECT_EQ(password, kPassword);
    blocks.push_back(length);
    keys.Decrypt({buffer, static_cast<size_t>(length)});
  };
  EXPECT_EQ(Extract(zip, dir / "a.zip", dir / "out"), 2);
  EXPECT_EQ(ReadFile(dir / "out/stored.bin"), ReadFile(dir / "tree/stored.bin"));
  EXPECT_TRUE(ReadFile(dir / "out/deflated.txt") == ReadFile(dir / "tree/deflated.txt"));
  ASSERT_FALSE(blocks.empty());
  for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_EQ(blocks[i], zip::kBlockSize);
}

}  // namespace
}  // namespace extract_test
