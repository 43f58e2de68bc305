/*
 * Asks the X server whether any top-level window carries a given title. TopLevelWindowExists
 * connects with xcb and builds a Desktop, which interns the two atoms it needs. For each screen it
 * lists the windows from _NET_CLIENT_LIST, falling back to the root's children, and compares each
 * window's UTF-8 title with the wanted GBK title converted to UTF-8. Replies are malloc'd by xcb
 * and owned by Reply, which frees them.
 */
#include "platform/desktop/windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/encoding.h"

namespace platform {

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  // only_if_exists is 1, so a name the server does not know yields XCB_ATOM_NONE instead of
  // creating an atom.
  auto cookie = xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> GetProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                            uint32_t maxLongs) {
  // An atom that was never interned means no window can hold the property; a reply whose type is
  // NONE means this window lacks it.
  if (property == XCB_ATOM_NONE) return nullptr;
  auto cookie = xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxLongs);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
  if (reply && reply->type == XCB_ATOM_NONE) return nullptr;
  return reply;
}

// Latin-1 bytes are the code points U+0000 to U+00FF, so two UTF-8 bytes suffice: 0xE9 becomes C3
// A9.
std::string Latin1ToUtf8(const std::string& text) {
  std::string result;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      result += c;
    } else {
      result += static_cast<char>(0xC0 | (byte >> 6));
      result += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return result;
}

class Desktop {
 public:
  explicit Desktop(xcb_connection_t* connection) : connection_(connection) {
    clientList_ = InternAtom(connection, "_NET_CLIENT_LIST");
    netWmName_ = InternAtom(connection, "_NET_WM_NAME");
  }

  std::vector<xcb_window_t> TopLevelWindows(xcb_window_t root) const {
    std::vector<xcb_window_t> windows;
    if (auto list = GetProperty(connection_, root, clientList_, 1 << 16);
        list && list->type == XCB_ATOM_WINDOW && list->format == 32) {
      auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(list.get()));
      // The value length counts bytes, so a list of 32-bit window ids is divided by 4.
      windows.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
      return windows;
    }
    // Without a usable _NET_CLIENT_LIST, the root's direct children stand in.
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr));
    if (tree) {
      xcb_window_t* children = xcb_query_tree_children(tree.get());
      windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    return windows;
  }

  // The title as UTF-8; empty when the window has none.
  std::string Title(xcb_window_t window) const {
    if (auto name = GetProperty(connection_, window, netWmName_, 1024); name && name->format == 8)
      return Text(name.get());
    if (auto name = GetProperty(connection_, window, XCB_ATOM_WM_NAME, 1024); name && name->format == 8) {
      // WM_NAME of type STRING is Latin-1; UTF8_STRING and the ASCII part
      // of COMPOUND_TEXT compare as they are.
      return name->type == XCB_ATOM_STRING ? Latin1ToUtf8(Text(name.get())) : Text(name.get());
    }
    return {};
  }

 private:
  static std::string Text(xcb_get_property_reply_t* reply) {
    return std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                       static_cast<size_t>(xcb_get_property_value_length(reply)));
  }

  xcb_connection_t* connection_;
  xcb_atom_t clientList_;
  xcb_atom_t netWmName_;
};

}  // namespace

bool TopLevelWindowExists(const std::string& title) {
  const char* display = std::getenv("DISPLAY");
  // No DISPLAY means no X server to ask, so the answer is false without trying to connect.
  if (display == nullptr || *display == '\0') return false;
  std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, nullptr));
  // xcb_connect returns an error-state connection rather than null on failure, so it is checked
  // for an error before use.
  if (xcb_connection_has_error(connection.get())) return false;
  Desktop desktop(connection.get());
  std::string wanted = GbkToUtf8(title);
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get())); screens.rem > 0;
       xcb_screen_next(&screens)) {
    for (xcb_window_t window : desktop.TopLevelWindows(screens.data->root))
      if (desktop.Title(window) == wanted) return true;
  }
  return false;
}

}  // namespace platform
