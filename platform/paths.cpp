#include "platform/paths.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/encoding.h"

namespace platform {

namespace {

// Replaces one separator byte by another, leaving the second bytes of
// double-byte characters alone.
std::string ReplaceSeparators(std::string text, char from, char to, bool doubleByteAware) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (doubleByteAware && IsDbcsPairAt(text, i)) {
      ++i;
      continue;
    }
    if (text[i] == from) text[i] = to;
  }
  return text;
}

// Splits at "\" outside double-byte characters.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsDbcsPairAt(path, i)) {
      current += path[i];
      current += path[++i];
      continue;
    }
    if (path[i] == '\\') {
      parts.push_back(current);
      current.clear();
    } else {
      current += path[i];
    }
  }
  parts.push_back(current);
  return parts;
}

// The last "\" (double-byte aware) or, when there is none after it, the
// ":" of a drive letter at the start; npos when there is neither.
size_t LastPathDelimiter(std::string_view path, std::string_view others = "") {
  size_t at = LastDelimiter(std::string("\\") + std::string(others), path);
  if (HasDriveLetter(path) && (at == std::string_view::npos || at < 1)) at = 1;
  return at;
}

}  // namespace

bool HasDriveRoot(std::string_view path) { return HasDriveLetter(path) && path.size() >= 3 && path[2] == '\\'; }

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string ToOsPath(std::string_view internalPath) {
  // The separators are found in the internal form, where the rest of the
  // program finds them. Replacing them after the conversion would split a
  // character that iconv cannot convert (its user-defined area, such as A1 5C)
  // at its second byte, and the file would land in another directory than
  // the one the program checked.
  return GbkToUtf8(ReplaceSeparators(std::string(internalPath), '\\', '/', true));
}

std::string FromOsPath(std::string_view osPath) {
  return Utf8ToGbk(ReplaceSeparators(std::string(osPath), '/', '\\', false));
}

std::string GetCurrentDir() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "\\";
  return FromOsPath(buffer);
}

std::string ExtractFilePath(std::string_view path) {
  size_t at = LastPathDelimiter(path);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string ExtractFileName(std::string_view path) {
  size_t at = LastPathDelimiter(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string ExtractFileExt(std::string_view path) {
  size_t at = LastPathDelimiter(path, ".");
  if (at == std::string_view::npos || path[at] != '.') return {};
  return std::string(path.substr(at));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  size_t at = LastPathDelimiter(path, ".");
  std::string_view stem = (at == std::string_view::npos || path[at] != '.') ? path : path.substr(0, at);
  return std::string(stem) + std::string(ext);
}

std::string IncludeTrailingBackslash(std::string_view path) {
  std::string result(path);
  if (LastDelimiter("\\", result) + 1 != result.size() || result.empty()) result += '\\';
  return result;
}

std::string ExcludeTrailingBackslash(std::string_view path) {
  std::string result(path);
  if (!result.empty() && LastDelimiter("\\", result) + 1 == result.size()) result.pop_back();
  return result;
}

bool IsAbsolutePath(std::string_view path) { return (!path.empty() && path[0] == '\\') || HasDriveLetter(path); }

std::string ExpandFileName(std::string_view path) {
  std::string full;
  if (IsAbsolutePath(path)) {
    full = std::string(path);
  } else {
    full = IncludeTrailingBackslash(GetCurrentDir()) + std::string(path);
  }
  std::string root;
  std::string_view rest = full;
  if (HasDriveLetter(rest)) {
    root = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  bool trailing = !rest.empty() && LastDelimiter("\\", rest) + 1 == rest.size();
  std::vector<std::string> kept;
  for (std::string& part : SplitPath(rest)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string result = root;
  for (const std::string& part : kept) result += "\\" + part;
  if (kept.empty() || trailing) result += "\\";
  return result;
}

}  // namespace platform
