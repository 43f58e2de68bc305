/*
 * Turns MB_* style flags into a modal QMessageBox and its answer back into an ID* code. Show
 * splits the flags into button, icon and default-button groups, builds the box from them, runs it
 * with exec and maps the button pressed.
 */
#include "app/message_box.h"

#include <QMessageBox>

#include "app/qt_text.h"
#include "platform/ui_hooks.h"

namespace app {

namespace {

// Each group sits in its own nibble and is compared whole after masking, so the other groups never
// disturb it.
constexpr uint32_t kButtonMask = 0x0F;
constexpr uint32_t kIconMask = 0xF0;
constexpr uint32_t kDefaultButtonMask = 0xF00;

QMessageBox::Icon IconOf(uint32_t flags) {
  // Any icon other than information or question shows no icon at all.
  switch (flags & kIconMask) {
    case platform::MB_ICONINFORMATION: return QMessageBox::Information;
    case platform::MB_ICONQUESTION: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

int AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Cancel: return platform::IDCANCEL;
    case QMessageBox::Yes: return platform::IDYES;
    case QMessageBox::No: return platform::IDNO;
    // Ok, and any button not listed above, answers IDOK.
    default: return platform::IDOK;
  }
}

}  // namespace

int QtMessageService::Show(const std::string& text, const std::string& caption, uint32_t flags, QWidget* owner) {
  QMessageBox box(owner);
  box.setWindowTitle(ToQt(caption));
  // Texts from the host library are shown as they are, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQt(text));
  box.setIcon(IconOf(flags));
  QMessageBox::StandardButton first = QMessageBox::Ok;
  QMessageBox::StandardButton second = QMessageBox::NoButton;
  if ((flags & kButtonMask) == platform::MB_OKCANCEL) second = QMessageBox::Cancel;
  if ((flags & kButtonMask) == platform::MB_YESNO) {
    first = QMessageBox::Yes;
    second = QMessageBox::No;
  }
  box.setStandardButtons(second == QMessageBox::NoButton ? first : first | second);
  // MB_DEFBUTTON2 counts only when there is a second button; MB_OK with MB_DEFBUTTON2 keeps Ok as
  // the default.
  bool secondIsDefault = (flags & kDefaultButtonMask) == platform::MB_DEFBUTTON2 && second != QMessageBox::NoButton;
  box.setDefaultButton(secondIsDefault ? second : first);
  return AnswerOf(box.exec());
}

}  // namespace app
