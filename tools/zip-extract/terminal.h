// The terminal side of an extraction: the engine's questions, the progress
// bar and the report lines, all on standard error, with the control
// characters of archive names shown escaped. Several threads may use one
// Terminal: a question, a report or a redraw is done whole before the next.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace zip_extract {

class Terminal {
 public:
  // A progress bar is drawn only when standard error is a terminal and the
  // run is not quiet.
  explicit Terminal(bool quiet);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Routes the engine's message boxes here: a question is asked on the
  // terminal when standard input is one, and otherwise gets its default
  // answer; any other message is written to standard error.
  void InstallMessageBox();

  // Whether a user can be asked: standard input is a terminal.
  bool CanAsk() const;
  // Asks for a secret (UTF-8 prompt) with echo off; nothing when nobody can
  // answer or the input ended.
  std::optional<std::string> AskSecret(const std::string& prompt);

  bool ShowsProgress() const { return showBar_; }
  // The run's percentage and the entry being extracted (UTF-8).
  void Progress(int percent, const std::string& name);
  // Writes a line (UTF-8) to standard error, keeping the bar below it.
  void Report(const std::string& line);
  // Removes the bar.
  void EndProgress();
  // The line a message (GBK, internal paths) is shown as when nobody is asked.
  static std::string MessageLine(const std::string& text, const std::string& caption);
  // Whether a message box of these flags asks something (Yes/No, OK/Cancel).
  static bool IsQuestion(unsigned flags);

 private:
  int Ask(const std::string& text, const std::string& caption, unsigned flags);
  void Erase();
  void Draw();

  std::mutex mutex_;
  bool showBar_;
  bool barShown_ = false;
  int percent_ = -1;
  std::string rawName_;  // as given, to see a change without escaping it again
  std::string name_;
};

}  // namespace zip_extract
