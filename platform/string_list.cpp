/*
 * Holds a list of text lines with bounds-checked access, case-insensitive lookup and conversion to
 * and from one text with CRLF line ends.
 */
#include "platform/string_list.h"

#include "platform/errors.h"
#include "platform/format.h"
#include "platform/text.h"

namespace platform {

void TStringList::CheckIndex(int index, int limit) const {
  // limit is inclusive: Insert passes Count() so that appending at the end is allowed, the others
  // pass Count() - 1.
  if (index < 0 || index > limit) throw EListError(Format("List index out of bounds (%d)", index));
}

const std::string& TStringList::operator[](int index) const {
  CheckIndex(index, Count() - 1);
  return lines_[static_cast<size_t>(index)];
}

std::string& TStringList::operator[](int index) {
  CheckIndex(index, Count() - 1);
  return lines_[static_cast<size_t>(index)];
}

int TStringList::Add(std::string line) {
  lines_.push_back(std::move(line));
  return Count() - 1;
}

void TStringList::Insert(int index, std::string line) {
  CheckIndex(index, Count());
  lines_.insert(lines_.begin() + index, std::move(line));
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count() - 1);
  lines_.erase(lines_.begin() + index);
}

int TStringList::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(lines_[static_cast<size_t>(i)], text)) return i;
  return -1;
}

std::string TStringList::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    // Every line, the last included, ends with CRLF; an empty list gives an empty text.
    text += "\r\n";
  }
  return text;
}

void TStringList::SetText(std::string_view text) {
  lines_.clear();
  size_t end = text.find('\0');
  // Text after the first zero byte is ignored.
  if (end != std::string_view::npos) text = text.substr(0, end);
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines_.emplace_back(text.substr(start));
      break;
    }
    lines_.emplace_back(text.substr(start, stop - start));
    start = stop + 1;
    // CR, LF and CRLF each end one line: "a\r\n\nb" gives "a", "" and "b", and a trailing break
    // adds no empty line.
    if (text[stop] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

}  // namespace platform
