// An environment variable set (or unset) while the object lives, and put
// back as it was however the test ends.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class ScopedEnvironment {
 public:
  // Keeps the variable as it is, to be changed with Set.
  explicit ScopedEnvironment(std::string name) : name_(std::move(name)) {
    if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
  }
  // value nullopt unsets the variable.
  ScopedEnvironment(std::string name, const std::optional<std::string>& value) : ScopedEnvironment(std::move(name)) {
    Set(value);
  }
  ~ScopedEnvironment() { Set(previous_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Changes the value again; the destructor still puts back the first one.
  void Set(const std::optional<std::string>& value) const {
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace testing_support
