/*
 * Each hook lives in a function-local static slot that the setters swap with std::exchange and the
 * Show functions call when set. Without a message-box hook, ShowMessageBox writes "caption: text"
 * as UTF-8 to standard error and returns DefaultAnswer. Without the other hooks, the dialogs
 * return nothing and the pump returns at once.
 */
#include "platform/ui_hooks.h"

#include <utility>

#include <cstdio>

#include "platform/encoding.h"

namespace platform {

namespace {

MessageBoxHook& MessageBoxSlot() {
  static MessageBoxHook hook;
  return hook;
}
OpenFileDialogHook& OpenFileSlot() {
  static OpenFileDialogHook hook;
  return hook;
}
SelectDirectoryHook& SelectDirectorySlot() {
  static SelectDirectoryHook hook;
  return hook;
}
MessagePumpHook& PumpSlot() {
  static MessagePumpHook hook;
  return hook;
}

bool AsksQuestion(const std::string& text) {
  // Trailing spaces and line breaks are ignored, so "Continue?\r\n" still asks; an empty or
  // all-blank text asks nothing.
  size_t end = text.find_last_not_of(" \r\n");
  return end != std::string::npos && text[end] == '?';
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) { return std::exchange(MessageBoxSlot(), std::move(hook)); }
OpenFileDialogHook SetOpenFileDialogHook(OpenFileDialogHook hook) {
  return std::exchange(OpenFileSlot(), std::move(hook));
}
SelectDirectoryHook SetSelectDirectoryHook(SelectDirectoryHook hook) {
  return std::exchange(SelectDirectorySlot(), std::move(hook));
}
MessagePumpHook SetMessagePumpHook(MessagePumpHook hook) { return std::exchange(PumpSlot(), std::move(hook)); }

int DefaultAnswer(const std::string& text, uint32_t flags) {
  // Only the low four bits name the buttons, so MB_ICONQUESTION | MB_YESNO (0x24) still counts as
  // Yes/No.
  bool yesNo = (flags & 0x0F) == MB_YESNO;
  bool okCancel = (flags & 0x0F) == MB_OKCANCEL;
  if (AsksQuestion(text)) {
    if (yesNo) return IDNO;
    if (okCancel) return IDCANCEL;
  }
  return yesNo ? IDYES : IDOK;
}

int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
  if (MessageBoxSlot()) return MessageBoxSlot()(text, caption, flags);
  // An empty caption prints the text alone.
  std::string line = caption.empty() ? text : caption + ": " + text;
  std::fprintf(stderr, "%s\n", GbkToUtf8(line).c_str());
  return DefaultAnswer(text, flags);
}

std::optional<std::string> ShowOpenFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& startDirectory) {
  if (OpenFileSlot()) return OpenFileSlot()(title, filter, startDirectory);
  return std::nullopt;
}

std::optional<std::string> ShowSelectDirectory(const std::string& startDirectory) {
  if (SelectDirectorySlot()) return SelectDirectorySlot()(startDirectory);
  return std::nullopt;
}

void PumpMessages() {
  if (PumpSlot()) PumpSlot()();
}

}  // namespace platform
