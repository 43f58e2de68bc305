// An ordered list of 8-bit strings with the text form the update client and
// the host library exchange: every line followed by "\r\n" (an empty list is
// the empty text). Setting the text splits it at "\r\n", "\r" or "\n", adds
// no empty line for a final line break and stops at the first zero byte.
// Looking a string up ignores letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> lines) : lines_(lines) {}

  int Count() const { return static_cast<int>(lines_.size()); }
  // Index outside the list: EListError "List index out of bounds (%d)".
  const std::string& operator[](int index) const;
  std::string& operator[](int index);

  int Add(std::string line);
  void Insert(int index, std::string line);
  void Delete(int index);
  void Clear() { lines_.clear(); }
  // First index whose string equals text ignoring case; -1 when none.
  int IndexOf(std::string_view text) const;

  std::string Text() const;
  void SetText(std::string_view text);

  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }
  bool operator==(const TStringList&) const = default;

 private:
  void CheckIndex(int index, int limit) const;
  std::vector<std::string> lines_;
};

}  // namespace platform
