// What zip-extract needs of the terminal or console it runs in, one
// implementation per system (console_posix.cpp, console_win32.cpp).
#pragma once

#include <string>
#include <vector>

namespace zip_extract::console {

// The command line's words after the program name, as UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

// Makes standard output and error take UTF-8 for as long as the object
// lives (the Windows console's output code page, put back afterwards).
class Utf8Output {
 public:
  Utf8Output();
  ~Utf8Output();
  Utf8Output(const Utf8Output&) = delete;
  Utf8Output& operator=(const Utf8Output&) = delete;

 private:
  unsigned saved_ = 0;
};

bool InputIsTerminal();
bool ErrorIsTerminal();
// The width of the terminal standard error shows in; 80 when unknown.
int Columns();
// Text that brings the cursor back to the start of the line and blanks the
// line (columns wide).
std::string EraseLine(int columns);

// Standard input without echo for as long as the object lives.
class EchoOff {
 public:
  EchoOff();
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  bool off_ = false;
  unsigned long saved_ = 0;
};

// The processors online.
int ProcessorsOnline();

}  // namespace zip_extract::console
