/*
 * Turns MB_* flags into a Qt modal box or, when the test hook is set, into an appended record line
 * and a scripted answer. MessageServiceFromEnvironment reads the environment on each call to
 * choose the service. QtMessageService maps the flags' button, icon and default-button fields to
 * Qt's standard buttons, and maps the pressed button back to an ID* answer. RecordedMessageService
 * parses its answers up front and hands them out in order under a mutex. Once they run out, it
 * gives the answer of the button the Qt box would have made the default.
 */
#include "app/ui/message_box.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/ui/qt_text.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"

namespace app {

namespace {

// The flags split into fields by mask: buttons in the low four bits, the icon in the next four,
// the default button in the next four. Each field is compared whole, never bit by bit.
constexpr uint32_t kButtonMask = 0x0F;
constexpr uint32_t kIconMask = 0xF0;
constexpr uint32_t kDefaultButtonMask = 0xF00;

QMessageBox::Icon IconOf(uint32_t flags) {
  switch (flags & kIconMask) {
    case platform::MB_ICONINFORMATION: return QMessageBox::Information;
    case platform::MB_ICONQUESTION: return QMessageBox::Question;
    // Any other icon value, none included, shows no icon.
    default: return QMessageBox::NoIcon;
  }
}

int AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Cancel: return platform::IDCANCEL;
    case QMessageBox::Yes: return platform::IDYES;
    case QMessageBox::No: return platform::IDNO;
    // Ok, and any button not listed here, answers IDOK.
    default: return platform::IDOK;
  }
}

// The button a box answers with when Enter is pressed.
int DefaultButtonAnswer(uint32_t flags) {
  // MB_DEFBUTTON2 picks the second button only where there is one. For example, MB_OKCANCEL |
  // MB_DEFBUTTON2 answers IDCANCEL, while a box with only OK answers IDOK whatever its default
  // field says.
  bool second = (flags & kDefaultButtonMask) == platform::MB_DEFBUTTON2;
  switch (flags & kButtonMask) {
    case platform::MB_OKCANCEL: return second ? platform::IDCANCEL : platform::IDOK;
    case platform::MB_YESNO: return second ? platform::IDNO : platform::IDYES;
    default: return platform::IDOK;
  }
}

std::vector<int> ParseAnswers(const std::string& words) {
  std::vector<int> answers;
  std::istringstream in(words);
  // Words split at commas only, so a space around a word makes it unknown. An unknown or empty
  // word is reported and skipped, which moves every later answer one box earlier. An empty string
  // gives no answers.
  for (std::string word; std::getline(in, word, ',');) {
    if (word == "ok") answers.push_back(platform::IDOK);
    else if (word == "cancel") answers.push_back(platform::IDCANCEL);
    else if (word == "yes") answers.push_back(platform::IDYES);
    else if (word == "no") answers.push_back(platform::IDNO);
    else std::fprintf(stderr, "update: UPDATE_TEST_ANSWERS: \"%s\" is not ok, cancel, yes or no\n", word.c_str());
  }
  return answers;
}

}  // namespace

RecordedMessageService::RecordedMessageService(std::string recordFile, const std::string& answers)
    : recordFile_(std::move(recordFile)), answers_(ParseAnswers(answers)) {}

int RecordedMessageService::Show(const std::string& text, const std::string& caption, uint32_t flags, QWidget*) {
  // Keeps one whole line and one answer per box when Show is called from several threads at once.
  std::lock_guard lock(mutex_);
  char hexFlags[16];
  std::snprintf(hexFlags, sizeof hexFlags, "%x", flags);
  // Opened in append mode for each box and closed when Show returns, so earlier lines stay and
  // each line is written before the caller sees the answer.
  std::ofstream record(recordFile_, std::ios::binary | std::ios::app);
  record << platform::EscapeAsLine(platform::GbkToUtf8(caption)) << '\t'
         << platform::EscapeAsLine(platform::GbkToUtf8(text)) << '\t' << hexFlags << '\n';
  // Once the answers run out, every later box takes its default button's answer.
  return next_ < answers_.size() ? answers_[next_++] : DefaultButtonAnswer(flags);
}

std::shared_ptr<MessageService> MessageServiceFromEnvironment() {
  const char* record = std::getenv("UPDATE_TEST_MESSAGES");
  // An unset or empty UPDATE_TEST_MESSAGES shows real boxes. An unset UPDATE_TEST_ANSWERS lets
  // every recorded box take its default.
  if (record == nullptr || *record == '\0') return std::make_shared<QtMessageService>();
  const char* answers = std::getenv("UPDATE_TEST_ANSWERS");
  return std::make_shared<RecordedMessageService>(record, answers != nullptr ? answers : "");
}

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
  // MB_DEFBUTTON2 on a box with one button is ignored, so the default stays on its only button.
  bool secondIsDefault = (flags & kDefaultButtonMask) == platform::MB_DEFBUTTON2 && second != QMessageBox::NoButton;
  box.setDefaultButton(secondIsDefault ? second : first);
  return AnswerOf(box.exec());
}

}  // namespace app
