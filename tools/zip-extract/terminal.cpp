/*
 * Shows the engine's message boxes, secret prompts, progress bar and report lines on standard
 * error, serialised by mutex_. Each output erases a shown bar (Erase), writes its text and redraws
 * the bar (Draw), so the bar stays on the last line below everything printed. Progress only stores
 * the percentage and escaped name that Draw builds the bar from. EndProgress sets percent_ to -1,
 * after which Draw prints nothing. The destructor removes the message-box hook first, because the
 * installed lambda captures this.
 */
#include "tools/zip-extract/terminal.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"
#include "tools/zip-extract/console.h"
#include "tools/zip-extract/printable.h"

namespace zip_extract {

namespace {

constexpr int kBarWidth = 30;

}  // namespace

Terminal::Terminal(bool quiet) : showBar_(!quiet && console::ErrorIsTerminal()) {}

// Clearing the hook before anything else means no message box can reach a Terminal that is going
// away.
Terminal::~Terminal() {
  platform::SetMessageBoxHook(nullptr);
  EndProgress();
}

void Terminal::InstallMessageBox() {
  platform::SetMessageBoxHook([this](const std::string& text, const std::string& caption, uint32_t flags) {
    return Ask(text, caption, flags);
  });
}

namespace {

// A message (GBK, internal paths) as the user reads it: caption, text.
std::string ShownMessage(const std::string& text, const std::string& caption) {
  // Without a caption the text stands alone; otherwise the result is "caption: text", converted to
  // the OS path form and then escaped.
  return Printable(platform::ToOsPath(caption.empty() ? text : caption + ": " + text));
}

}  // namespace

std::string Terminal::MessageLine(const std::string& text, const std::string& caption) {
  return "zip-extract: " + ShownMessage(text, caption);
}

bool Terminal::IsQuestion(unsigned flags) {
  // The low four bits select the button set; only Yes/No and OK/Cancel count as questions.
  return (flags & 0x0F) == platform::MB_YESNO || (flags & 0x0F) == platform::MB_OKCANCEL;
}

int Terminal::Ask(const std::string& text, const std::string& caption, unsigned flags) {
  std::lock_guard lock(mutex_);
  std::string line = ShownMessage(text, caption);
  bool question = IsQuestion(flags);
  // The bar is erased before the prompt or message, so the reply is typed on a clean line.
  Erase();
  if (!question || !console::InputIsTerminal()) {
    // Nobody to ask: the answer a message box would get by default.
    int answer = platform::DefaultAnswer(text, flags);
    if (!question) std::fprintf(stderr, "zip-extract: %s\n", line.c_str());
    Draw();
    return answer;
  }
  bool yesNo = (flags & 0x0F) == platform::MB_YESNO;
  // The prompt stays on the same line as the reply; the flush makes it visible before getline
  // blocks.
  std::fprintf(stderr, "%s %s ", line.c_str(), yesNo ? "[y/n]" : "[Enter: OK, c: cancel]");
  std::fflush(stderr);
  std::string reply;
  if (!std::getline(std::cin, reply)) return platform::DefaultAnswer(text, flags);
  Draw();
  // Any reply other than the listed yeses counts as No, and an empty line to OK/Cancel means OK.
  if (yesNo) return (reply == "y" || reply == "Y" || reply == "yes") ? platform::IDYES : platform::IDNO;
  return (reply == "c" || reply == "C") ? platform::IDCANCEL : platform::IDOK;
}

bool Terminal::CanAsk() const { return console::InputIsTerminal(); }

/*
 * Echo is turned off before the prompt is shown, so nothing typed after the
 * prompt appears, and back on (with a line break for the one the user typed)
 * whatever the answer.
 */
std::optional<std::string> Terminal::AskSecret(const std::string& prompt) {
  // This check needs no lock, so a non-interactive run returns before touching the mutex.
  if (!CanAsk()) return std::nullopt;
  std::lock_guard lock(mutex_);
  std::string answer;
  bool got = false;
  {
    console::EchoOff echoOff;
    Erase();
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    got = static_cast<bool>(std::getline(std::cin, answer));
  }
  std::fprintf(stderr, "\n");
  Draw();
  if (!got) return std::nullopt;
  // A console line may end in CR LF.
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer;
}

void Terminal::Progress(int percent, const std::string& name) {
  if (!showBar_) return;
  std::lock_guard lock(mutex_);
  // An unchanged call skips both the redraw and escaping the name again.
  if (percent == percent_ && name == rawName_) return;
  percent_ = percent;
  rawName_ = name;
  name_ = Printable(name);
  Draw();
}

void Terminal::Report(const std::string& line) {
  std::lock_guard lock(mutex_);
  Erase();
  std::fprintf(stderr, "%s\n", Printable(line).c_str());
  Draw();
}

void Terminal::EndProgress() {
  std::lock_guard lock(mutex_);
  Erase();
  percent_ = -1;
}

void Terminal::Erase() {
  if (!barShown_) return;
  std::fputs(console::EraseLine(console::Columns()).c_str(), stderr);
  barShown_ = false;
}

void Terminal::Draw() {
  if (!showBar_ || percent_ < 0) return;
  // For example, 50 percent gives 50 * 30 / 100 = 15 '#' followed by 15 '.'.
  int filled = percent_ * kBarWidth / 100;
  std::string text(1, '[');
  text.append(static_cast<size_t>(filled), '#');
  text.append(static_cast<size_t>(kBarWidth - filled), '.');
  char number[16];
  std::snprintf(number, sizeof number, "] %3d%% ", percent_);
  text.append(number);
  text.append(name_);
  // Cut to the terminal's width, not inside a UTF-8 character.
  int columns = console::Columns();
  // One column is left free so the bar does not fill the whole row.
  size_t width = static_cast<size_t>(columns - 1);
  if (text.size() > width) {
    text.resize(width);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  }
  std::fprintf(stderr, "%s%s", console::EraseLine(columns).c_str(), text.c_str());
  std::fflush(stderr);
  barShown_ = true;
}

}  // namespace zip_extract
