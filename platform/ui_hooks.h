// The user-interface services the engine needs but does not own: the modal
// message box, the open-file and folder dialogs and the message pump. A GUI
// installs its own; without one a message goes to standard error and gets
// its default answer, a dialog is cancelled and the pump does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Message-box styles and answers (the values of the Windows message box).
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_OKCANCEL = 0x01;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// text and caption are GBK.
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, uint32_t flags)>;
// Returns the chosen file, or nothing when the user closed the dialog.
using OpenFileDialogHook = std::function<std::optional<std::string>(
    const std::string& title, const std::string& filter, const std::string& startDirectory)>;
using SelectDirectoryHook = std::function<std::optional<std::string>(const std::string& startDirectory)>;
using MessagePumpHook = std::function<void()>;

// Each setter installs a hook (nullptr for none) and returns the one it
// replaced, so that ScopedHook can put it back.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
OpenFileDialogHook SetOpenFileDialogHook(OpenFileDialogHook hook);
SelectDirectoryHook SetSelectDirectoryHook(SelectDirectoryHook hook);
MessagePumpHook SetMessagePumpHook(MessagePumpHook hook);

// A hook installed for the life of the object; the one it replaced comes
// back when the object goes, also when a test fails or an exception passes:
//   platform::ScopedHook pump(platform::SetMessagePumpHook, [&] { ++pumps; });
template <typename Hook>
class ScopedHook {
 public:
  using Setter = Hook (*)(Hook);
  ScopedHook(Setter set, Hook hook) : set_(set), previous_(set(std::move(hook))) {}
  ~ScopedHook() { set_(std::move(previous_)); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

 private:
  Setter set_;
  Hook previous_;
};

template <typename Hook, typename Callable>
ScopedHook(Hook (*)(Hook), Callable) -> ScopedHook<Hook>;

int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags);
std::optional<std::string> ShowOpenFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& startDirectory);
std::optional<std::string> ShowSelectDirectory(const std::string& startDirectory);
void PumpMessages();

// The answer a message gets when nobody can be asked: the first button,
// except that a text asking a question (ending in "?") gets Cancel or No.
int DefaultAnswer(const std::string& text, uint32_t flags);

}  // namespace platform
