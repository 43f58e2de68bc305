// What the update session needs of a user interface: the status line, the
// progress bar, message boxes, the window's visibility, input and close,
// the end of the program, and the installation's timer. The Qt window
// (app/ui/form.h) is one; a Win32 window can be another without a change
// here. Everything is called on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Who owns a message box: the application (a box of its own, shown in
// silent runs too) or the window.
enum class BoxOwner { kApplication, kWindow };

class UpdateView {
 public:
  virtual ~UpdateView() = default;

  // The status line (lblCurStatus); its width follows its text.
  virtual void ShowStatus(const std::string& text) = 0;
  virtual std::string Status() const = 0;

  // The progress bar (pb1), minimum 0.
  virtual void SetProgressMaximum(int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  // The position at the maximum.
  virtual void FillProgress() = 0;

  // A modal message box. text and caption are GBK; flags are the platform's
  // MB_* values (buttons, icon, default button); the answer is IDOK,
  // IDCANCEL, IDYES or IDNO.
  virtual int Ask(const std::string& text, const std::string& caption, uint32_t flags, BoxOwner owner) = 0;

  // Makes the window visible and brings it to the front.
  virtual void ShowWindow() = 0;
  // Lets the window take input and be closed by the user, or not.
  virtual void EnableWindow(bool enabled) = 0;
  // Asks the window to close: the session's FormCloseQuery decides, and
  // FormClose runs when it closes.
  virtual void CloseWindow() = 0;
  // Ends the program without closing the window (FormClose does not run).
  virtual void EndProgram() = 0;

  // tmr1: every 500 ms, tmr1Timer.
  virtual void StartTimer() = 0;
  virtual void StopTimer() = 0;
};

}  // namespace app
