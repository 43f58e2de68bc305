// Top-level windows of the desktop, found by title through X11.
//
// The window manager's client list (_NET_CLIENT_LIST) names the top-level
// windows; without a window manager that keeps one, the root window's
// children are the top-level windows. A title is the window's _NET_WM_NAME
// (UTF-8) or, failing that, its WM_NAME. Without a display there is no
// window at all.
#pragma once

#include <string>

namespace platform {

// True when a top-level window of any class has exactly this title (GBK).
bool TopLevelWindowExists(const std::string& title);

}  // namespace platform
