/*
 * Starts a virtual X server and opens real X windows on it for tests. VirtualDisplay forks Xvfb,
 * which reports its display number through a pipe given by -displayfd; the constructor reads that
 * number, builds a name such as ":1" and sets DISPLAY through a scoped environment variable, and
 * the destructor stops and reaps the child. XWindow connects to the current DISPLAY with xcb,
 * creates and maps a titled window, and owns the connection through Connection, which disconnects
 * when destroyed.
 */
#include "tests/app/x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace app_testing {

VirtualDisplay::VirtualDisplay() {
  int pipeFds[2];
  // If the pipe fails, pid_ stays -1 and display_ stays empty, so Started() is false.
  if (::pipe(pipeFds) != 0) return;
  ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
  // The write end is not close-on-exec, so Xvfb inherits it under this number.
  std::string fd = std::to_string(pipeFds[1]);
  pid_ = ::fork();
  if (pid_ == 0) {
    int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", "800x600x24",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // Reads up to the newline, e.g. "1\n" gives ":1"; closing the write end above lets the read see
  // end of file if Xvfb exits without writing.
  std::string number;
  char c = 0;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipeFds[0]);
  // A failed fork (-1) or no number leaves DISPLAY unset.
  if (pid_ <= 0 || number.empty()) return;
  display_ = ":" + number;
  variable_.Set(display_);
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

struct XWindow::Connection {
  xcb_connection_t* connection = nullptr;
  ~Connection() {
    if (connection != nullptr) xcb_disconnect(connection);
  }
};

namespace {

// Returns XCB_ATOM_NONE when the server gives no reply.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

}  // namespace

XWindow::XWindow(const std::string& utf8Title, TitleProperty property) : connection_(new Connection) {
  connection_->connection = xcb_connect(nullptr, nullptr);
  xcb_connection_t* c = connection_->connection;
  // On a failed connection created_ stays false.
  if (xcb_connection_has_error(c)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_atom_t name = property == TitleProperty::NetWmName ? Atom(c, "_NET_WM_NAME") : static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME);
  // Format 8 means the length counts bytes.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, name, Atom(c, "UTF8_STRING"), 8,
                      static_cast<uint32_t>(utf8Title.size()), utf8Title.data());
  xcb_map_window(c, window);
  // A round trip: the server has handled everything above when it returns.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  created_ = true;
}

XWindow::~XWindow() = default;

}  // namespace app_testing
