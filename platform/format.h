// printf-style formatting into a std::string, for the system's message texts
// that carry a number or a name ("List index out of bounds (%d)").
#pragma once

#include <cstdio>
#include <string>

namespace platform {

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
  int length = std::snprintf(nullptr, 0, pattern, args...);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, args...);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace platform
