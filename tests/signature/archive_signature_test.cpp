// The signature check of update archives against real keys and signatures
// made by the minisign tool: a good signature passes with its time, and
// every way a signature or key can be wrong is refused with its own reason.
#include "app/signature/archive_signature.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/signature/signature_reasons.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace testing_support;
namespace reasons = app::signature_reasons;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The vendor's key and somebody else's, made once for every test.
class Keys {
 public:
  static const Keys& Get() {
    static const Keys keys;
    return keys;
  }
  const ScratchDir dir;
  const MinisignKey vendor = MakeMinisignKey(dir.Path(), "vendor");
  const MinisignKey other = MakeMinisignKey(dir.Path(), "other");
};

// One archive and its signature in a folder of their own.
struct Workspace {
  explicit Workspace(std::string archiveName = "patch1.zip", size_t size = 600 * 1024) : name(std::move(archiveName)) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteFile(dir / name, bytes);
  }
  std::string ArchivePath() const { return dir / name; }
  std::string SignaturePath() const { return dir / (name + ".minisig"); }

  // `minisign -S` over the archive (or over a copy named file, whose
  // signature is then given to the archive), with more options.
  void Sign(const MinisignKey& key, const std::string& options = "", const std::string& file = "") const {
    std::string signedFile = file.empty() ? ArchivePath() : dir / file;
    if (!file.empty()) WriteFile(signedFile, ReadFile(ArchivePath()));
    std::optional<std::string> failed = MinisignSign(key, signedFile, options, SignaturePath());
    EXPECT_FALSE(failed.has_value()) << failed.value_or("");
  }
  std::vector<std::string> SignatureLines() const { return LinesOf(ReadFile(SignaturePath())); }
  void SetSignatureLines(const std::vector<std::string>& lines) const { WriteFile(SignaturePath(), JoinLines(lines)); }

  app::SignatureVerdict Verify(const std::string& keyLine, std::optional<int64_t> floor = std::nullopt) const {
    app::TSignatureVerifier verifier(keyLine);
    return verifier.Verify(platform::FromOsPath(ArchivePath()), platform::FromOsPath(SignaturePath()),
                           platform::Utf8ToGbk(name), floor);
  }

  ScratchDir dir;
  std::string name;  // UTF-8, as on disk
};

// minisign's own trusted comment, with the time chosen.
std::string TrustedComment(const std::string& timestamp, const std::string& file) {
  return "-t " + ShellQuote("timestamp:" + timestamp + "\tfile:" + file + "\thashed");
}

int64_t TimestampIn(const Workspace& at) {
  std::string comment = at.SignatureLines().at(2);
  size_t start = comment.find("timestamp:") + 10;
  return std::stoll(comment.substr(start, comment.find('\t', start) - start));
}

using Prepare = std::function<void(const Workspace&, const Keys&)>;

struct Case {
  std::string what;
  Prepare prepare;
  std::string refusal;  // empty: the archive passes
  std::optional<int64_t> floor = std::nullopt;
  std::string key = std::string();  // empty: the vendor's key
  bool keyAtFault = false;
};

void SignedByVendor(const Workspace& at, const Keys& keys) { at.Sign(keys.vendor); }

// Signed by the vendor with more minisign options (as file, when given).
Prepare SignedWith(std::string options, std::string file = "") {
  return [options, file](const Workspace& at, const Keys& keys) { at.Sign(keys.vendor, options, file); };
}

// Signed by the vendor, then the .minisig's lines changed by edit.
Prepare SignedThenEdited(std::function<void(std::vector<std::string>&)> edit) {
  return [edit](const Workspace& at, const Keys& keys) {
    at.Sign(keys.vendor);
    std::vector<std::string> lines = at.SignatureLines();
    edit(lines);
    at.SetSignatureLines(lines);
  };
}

// Signed by the vendor, then the archive's bytes changed by edit.
Prepare SignedThenArchiveChanged(std::function<void(std::string&)> edit) {
  return [edit](const Workspace& at, const Keys& keys) {
    at.Sign(keys.vendor);
    std::string bytes = ReadFile(at.ArchivePath());
    edit(bytes);
    WriteFile(at.ArchivePath(), bytes);
  };
}

std::vector<Case> Cases() {
  return {
      {"a good signature", SignedByVendor, ""},
      {"a good signature with CRLF line ends",
       [](const Workspace& at, const Keys& keys) {
         at.Sign(keys.vendor);
         WriteFile(at.SignaturePath(), JoinLines(at.SignatureLines(), "\r\n"));
       },
       ""},
      {"the archive changed after signing",
       SignedThenArchiveChanged([](std::string& bytes) { bytes[bytes.size() / 2] ^= 0x01; }), reasons::kMismatch},
      {"the archive cut short after signing", SignedThenArchiveChanged([](std::string& bytes) { bytes.resize(1000); }),
       reasons::kMismatch},
      {"signed by another key", [](const Workspace& at, const Keys& keys) { at.Sign(keys.other); },
       reasons::kAnotherKey},
      {"the signature of another file name", SignedWith("", "old.zip"),
       std::string(reasons::kForAnotherFile) + "old.zip"},
      {"the signature of the same name in capitals", SignedWith("", "PATCH1.ZIP"),
       std::string(reasons::kForAnotherFile) + "PATCH1.ZIP"},
      {"truncated after the trusted comment",
       SignedThenEdited([](std::vector<std::string>& lines) { lines.resize(3); }), reasons::kTruncated},
      {"truncated in the global signature",
       [](const Workspace& at, const Keys& keys) {
         at.Sign(keys.vendor);
         std::string bytes = ReadFile(at.SignaturePath());
         WriteFile(at.SignaturePath(), bytes.substr(0, bytes.rfind('\n', bytes.size() - 2) + 1 + 44));
       },
       reasons::kWrongLength},
      {"an empty file", [](const Workspace& at, const Keys&) { WriteFile(at.SignaturePath(), ""); },
       reasons::kTruncated},
      {"bad base64 in the signature line",
       SignedThenEdited([](std::vector<std::string>& lines) { lines[1][20] = '*'; }), reasons::kNotBase64},
      {"bad base64 in the global signature",
       SignedThenEdited([](std::vector<std::string>& lines) { lines[3].insert(10, " "); }), reasons::kNotBase64},
      {"an over-long signature line", SignedThenEdited([](std::vector<std::string>& lines) {
         lines[1].insert(0, std::string(3000, 'A'));  // still base64
       }),
       reasons::kWrongLength},
      {"a signature file over 4 KB",
       SignedThenEdited([](std::vector<std::string>& lines) { lines[0] += std::string(5000, 'x'); }),
       reasons::kTooLarge},
      {"no untrusted comment line", SignedThenEdited([](std::vector<std::string>& lines) {
         lines.erase(lines.begin());
         lines.push_back("trusted comment: x");
       }),
       reasons::kNotMinisign},
      {"a legacy signature (minisign -l)", SignedWith("-l"), reasons::kLegacy},
      {"an older timestamp", SignedWith(TrustedComment("1000", "patch1.zip")), reasons::kOlder, 1001},
      {"the same timestamp as the floor", SignedWith(TrustedComment("1000", "patch1.zip")), "", 1000},
      {"a missing .minisig", [](const Workspace&, const Keys&) {}, reasons::kMissing},
      {"a trusted comment without file: (minisign -t)", SignedWith("-t 'release 2.0'"), reasons::kNamesNoFile},
      {"a trusted comment without timestamp:", SignedWith("-t " + ShellQuote("file:patch1.zip\thashed")),
       reasons::kNamesNoFile},
      {"a timestamp that is no number", SignedWith(TrustedComment("-5", "patch1.zip")), reasons::kBadTimestamp},
      {"a trusted comment changed after signing",
       [](const Workspace& at, const Keys& keys) {
         at.Sign(keys.vendor, TrustedComment("1000", "patch1.zip"));
         std::vector<std::string> lines = at.SignatureLines();
         lines[2].replace(lines[2].find("1000"), 4, "9999");
         at.SetSignatureLines(lines);
       },
       reasons::kCommentNotSigned, 5000},
      {"public_key not base64", SignedByVendor, reasons::kKeyNotBase64, std::nullopt, "RW!!not-base64", true},
      {"public_key cut short", SignedByVendor, reasons::kKeyWrongLength, std::nullopt, "RWQAAQIDBAUGBwgJCgsM", true},
      {"public_key far too long", SignedByVendor, reasons::kKeyWrongLength, std::nullopt, std::string(10000, 'A'),
       true},
      {"public_key not an Ed25519 key", SignedByVendor, reasons::kKeyNotEd25519, std::nullopt,
       "WFgAAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYn", true},
  };
}

TEST(ArchiveSignature, EachCaseHasItsOutcome) {
  const Keys& keys = Keys::Get();
  ASSERT_FALSE(keys.vendor.publicLine.empty()) << keys.vendor.failure;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    Workspace at;
    c.prepare(at, keys);
    app::SignatureVerdict verdict = at.Verify(c.key.empty() ? keys.vendor.publicLine : c.key, c.floor);
    EXPECT_EQ(verdict.refusal, c.refusal);
    EXPECT_EQ(verdict.keyAtFault, c.keyAtFault);
    if (c.refusal.empty()) {
      EXPECT_EQ(verdict.timestamp, TimestampIn(at));
    }
  }
}

// The key line as minisign.pub holds it, with spaces or a line break
// around it (as an edited update.ini may have it), is the same key.
TEST(ArchiveSignature, KeyLineAroundSpaces) {
  const Keys& keys = Keys::Get();
  Workspace at;
  at.Sign(keys.vendor);
  EXPECT_TRUE(at.Verify("  " + keys.vendor.publicLine + "\r\n").Passed());
}

// The reply's name is GBK, minisign writes the signer's name in UTF-8.
TEST(ArchiveSignature, ChineseNameComparedInUtf8) {
  const Keys& keys = Keys::Get();
  Workspace at("补丁.zip");
  at.Sign(keys.vendor);
  EXPECT_TRUE(at.Verify(keys.vendor.publicLine).Passed());
  at.Sign(keys.vendor, "", "补丁2.zip");
  EXPECT_EQ(at.Verify(keys.vendor.publicLine).refusal,
            std::string(reasons::kForAnotherFile) + platform::Utf8ToGbk("补丁2.zip"));
}

std::set<std::string> KnownReasons() {
  return {reasons::kTruncated,    reasons::kNotMinisign,      reasons::kNotBase64,
          reasons::kWrongLength,  reasons::kLegacy,           reasons::kUnknownAlgorithm,
          reasons::kAnotherKey,   reasons::kCommentNotSigned, reasons::kNamesNoFile,
          reasons::kBadTimestamp, reasons::kMismatch,         std::string(reasons::kForAnotherFile) + "patch1.zip"};
}

// Every shorter prefix of a good signature file, and every byte of its
// signed lines changed, is refused with one of the reasons, never read
// past its end (the sanitizers watch), never let through.
TEST(ArchiveSignature, EveryDamagedSignatureIsRefused) {
  const Keys& keys = Keys::Get();
  Workspace at("patch1.zip", 2000);
  at.Sign(keys.vendor);
  const std::string good = ReadFile(at.SignaturePath());
  const std::set<std::string> known = KnownReasons();
  auto expectRefused = [&](const std::string& bytes, const std::string& what) {
    WriteFile(at.SignaturePath(), bytes);
    app::SignatureVerdict verdict = at.Verify(keys.vendor.publicLine);
    EXPECT_FALSE(verdict.Passed()) << what;
    EXPECT_TRUE(known.count(verdict.refusal) == 1 || verdict.refusal.starts_with(reasons::kForAnotherFile))
        << what << ": " << verdict.refusal;
  };
  // The last newline may go: the file is whole without it.
  for (size_t length = 0; length + 1 < good.size(); ++length)
    expectRefused(good.substr(0, length), "the first " + std::to_string(length) + " bytes");
  // The untrusted comment is not signed; everything after its line is.
  for (size_t i = good.find('\n') + 1; i < good.size(); ++i) {
    std::string damaged = good;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
    expectRefused(damaged, "byte " + std::to_string(i) + " changed");
  }
}

}  // namespace
