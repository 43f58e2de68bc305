/*
 * Reads and writes the floor for archive signature times: a decimal count of seconds followed by a
 * line break, kept in the updater's folder under UpdateFileDir. ReadSignedTime tells a missing
 * file, an unreadable one and one holding no time apart through why. WriteSignedTime hands the
 * whole new text to ReplaceDurably.
 */
#include "app/update/install/signed_time.h"

#include <charconv>

#include "app/update/installation_paths.h"
#include "platform/durable_files.h"
#include "platform/files.h"

namespace app {

namespace {
constexpr char kSignedTimeName[] = "signed-time";
// Far more than the digits of any time; a larger file is not ours.
constexpr size_t kMaxBytes = 64;
}  // namespace

std::string SignedTimePath(const std::string& updateFileDir) { return UpdaterDirOf(updateFileDir) + kSignedTimeName; }

std::optional<int64_t> ReadSignedTime(const std::string& updateFileDir, std::string& why) {
  std::string path = SignedTimePath(updateFileDir);
  std::string bytes;
  if (platform::KindOf(path) == platform::PathKind::kNone) {
    why = "it is missing";
    return std::nullopt;
  }
  if (platform::KindOf(path) != platform::PathKind::kFile || !platform::ReadWholeFile(path, bytes)) {
    why = "it cannot be read";
    return std::nullopt;
  }
  // Only one trailing line break is dropped, so "5\n\n" still leaves "5\n" and is refused below.
  if (bytes.ends_with('\n')) bytes.pop_back();
  int64_t seconds = 0;
  // from_chars alone would accept a leading '-' and would stop at trailing text such as "5x"; the
  // checks below refuse both, as well as an empty or oversized file.
  auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), seconds);
  if (bytes.empty() || bytes.size() > kMaxBytes || bytes.front() == '-' || error != std::errc() ||
      end != bytes.data() + bytes.size()) {
    why = "it holds no time";
    return std::nullopt;
  }
  return seconds;
}

bool WriteSignedTime(const std::string& updateFileDir, int64_t seconds) {
  return platform::ReplaceDurably(SignedTimePath(updateFileDir), std::to_string(seconds) + "\n");
}

}  // namespace app
