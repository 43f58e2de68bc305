/*
 * The POSIX side of console.h: terminal checks and width come from the standard descriptors, the
 * progress line is erased with an ANSI sequence, and echo is switched through termios local flags.
 * Utf8Output does nothing here.
 */
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "tools/zip-extract/console.h"

namespace zip_extract::console {

// Linux passes the words as the shell gave them: UTF-8 on this product's
// systems.
std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

Utf8Output::Utf8Output() = default;
Utf8Output::~Utf8Output() = default;

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }
bool ErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

int Columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The width is unused: the escape blanks to the end of the line.
std::string EraseLine(int) { return "\r\033[K"; }

EchoOff::EchoOff() {
  termios terminal{};
  if (::tcgetattr(STDIN_FILENO, &terminal) != 0) return;
  // Only c_lflag is kept; the destructor writes back just that field into freshly read settings.
  saved_ = terminal.c_lflag;
  terminal.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  off_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &terminal) == 0;
}

EchoOff::~EchoOff() {
  termios terminal{};
  // Restores nothing unless echo was really turned off.
  if (!off_ || ::tcgetattr(STDIN_FILENO, &terminal) != 0) return;
  terminal.c_lflag = static_cast<tcflag_t>(saved_);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &terminal);
}

int ProcessorsOnline() { return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)); }

}  // namespace zip_extract::console
