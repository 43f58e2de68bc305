// The Windows console. Output is UTF-8: the console's output code page is
// set to 65001 while the program runs, and output sent to a file or a pipe
// is the same UTF-8 as on Linux. The progress line is erased with blanks,
// which every console shows, not with escape sequences, which older ones
// print. Echo is the console input mode's, and the width the console
// window's. The password is read in the console's input code page, 936 on
// this product's systems, the code page of the names its archives hold.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>


#include "tools/zip-extract/console.h"

namespace zip_extract::console {

namespace {

std::string Utf8Of(const wchar_t* wide) {
  int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

// argv holds the words in the ANSI code page, which loses every character
// it cannot hold: the wide command line has them all.
std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words != nullptr && i < count; ++i) arguments.push_back(Utf8Of(words[i]));
  ::LocalFree(words);
  return arguments;
}

Utf8Output::Utf8Output() : saved_(::GetConsoleOutputCP()) {
  if (saved_ != 0) ::SetConsoleOutputCP(CP_UTF8);
}

Utf8Output::~Utf8Output() {
  if (saved_ != 0) ::SetConsoleOutputCP(saved_);
}

bool InputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool ErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

int Columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 80;
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? width : 80;
}

std::string EraseLine(int columns) { return "\r" + std::string(static_cast<size_t>(columns - 1), ' ') + "\r"; }

EchoOff::EchoOff() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(input, &mode)) return;
  saved_ = mode;
  off_ = ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

EchoOff::~EchoOff() {
  if (off_) ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(saved_));
}

int ProcessorsOnline() {
  SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  return static_cast<int>(system.dwNumberOfProcessors);
}

}  // namespace zip_extract::console
