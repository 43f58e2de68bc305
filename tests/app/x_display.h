// A virtual X server and real X windows, for the window lookup of closing.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "tests/support/scoped_environment.h"

namespace app_testing {

// A virtual X server on a free display, the DISPLAY while the object lives.
class VirtualDisplay {
 public:
  VirtualDisplay();  // Started() false when Xvfb is missing or fails
  ~VirtualDisplay();
  bool Started() const { return pid_ > 0 && !display_.empty(); }
  const std::string& Name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  testing_support::ScopedEnvironment variable_{"DISPLAY"};
};

// A real top-level X window with a title, on the current DISPLAY.
class XWindow {
 public:
  enum class TitleProperty { NetWmName, WmName };
  XWindow(const std::string& utf8Title, TitleProperty property);
  ~XWindow();
  bool Created() const { return created_; }

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
  bool created_ = false;
};

}  // namespace app_testing
