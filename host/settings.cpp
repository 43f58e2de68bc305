/*
 * Reads the [velmora] section of an INI-style file into a key/value map, then turns each known key
 * into a Settings field: texts are reshaped (line breaks, name lists) while still UTF-8 and only
 * then converted to GBK, and numbers go through a strict parse plus a range check. Keys the code
 * does not know are read and ignored.
 */
#include "host/settings.h"

#include <charconv>
#include <fstream>
#include <map>

#include "platform/encoding.h"

namespace velmora {

namespace {

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The key=value lines of one section.
std::map<std::string, std::string> ReadSection(std::istream& in, const std::string& section) {
  std::map<std::string, std::string> values;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      // A header sets the state for every line after it, so keys of other sections are skipped and
      // two [velmora] sections are merged into one map.
      inSection = Trim(line.substr(1, line.size() - 2)) == section;
      continue;
    }
    size_t equals = line.find('=');
    if (!inSection || equals == std::string::npos) continue;
    // Only the first '=' splits the line, so a value may itself contain '='; a key given twice
    // keeps its last value.
    values[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
  }
  return values;
}

std::optional<long long> Number(const std::string& text) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: an empty text, a leading '+' or a value beyond long long
  // gives nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string ExpandLineBreaks(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    // For example "one\ntwo" becomes "one", CR LF, "two"; a backslash at the very end is kept as
    // it is.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      result += "\r\n";
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::string NamesAsLines(const std::string& list) {
  std::string lines;
  size_t start = 0;
  // The '<=' takes the piece after the last ';' as well; "a.txt;;b" gives "a.txt" and "b", each
  // followed by CR LF, with the empty name dropped, and an empty list gives "".
  while (start <= list.size()) {
    size_t stop = list.find(';', start);
    if (stop == std::string::npos) stop = list.size();
    std::string name = Trim(list.substr(start, stop - start));
    if (!name.empty()) lines += name + "\r\n";
    start = stop + 1;
  }
  return lines;
}

}  // namespace

std::optional<Settings> ReadSettings(const char* fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::map<std::string, std::string> values = ReadSection(in, "velmora");
  auto value = [&values](const char* key) -> const std::string* {
    auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
  };

  Settings settings;
  if (const std::string* text = value("request")) settings.request = platform::Utf8ToGbk(ExpandLineBreaks(*text));
  if (const std::string* text = value("upload")) settings.upload = platform::Utf8ToGbk(NamesAsLines(*text));
  if (const std::string* text = value("reboot")) settings.reboot = platform::Utf8ToGbk(*text);
  if (const std::string* text = value("backup"))
    if (auto number = Number(*text); number && *number >= INT32_MIN && *number <= INT32_MAX)
      settings.backup = static_cast<int32_t>(*number);
  if (const std::string* text = value("after_update"))
    if (auto number = Number(*text); number && (*number == 0 || *number == 1))
      settings.afterUpdate = static_cast<uint8_t>(*number);
  // Handled after request on purpose: a bad mode overwrites any configured request text with its
  // own message.
  if (const std::string* text = value("mode")) {
    auto number = Number(*text);
    if (number && *number >= 0 && *number <= 255) {
      settings.mode = static_cast<uint8_t>(*number);
    } else {
      settings.mode = 0;
      settings.request = platform::Utf8ToGbk("velmora.ini: mode \"" + *text + "\" is not a number from 0 to 255");
    }
  }
  return settings;
}

}  // namespace velmora
