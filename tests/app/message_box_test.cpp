// The product's message boxes: the icon, buttons and default button each
// kind of message asks for, shown as real Qt boxes on the offscreen platform.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/ui/message_box.h"
#include "app/update/texts.h"
#include "app/ui/translations.h"
#include "platform/encoding.h"
#include "platform/ui_hooks.h"

using namespace app;
using namespace platform;

// Drives QtMessageService::Show through each combination of flags a message uses. Before each
// call, a zero-delay timer is armed; it reads the modal box Show opens and then clicks a chosen
// button. Each test compares what was read, and the answer Show returns, against its row. A second
// class loads the Chinese translation and records each standard button's caption from two boxes.
// main runs the English rows before the Chinese ones, because the translation stays installed for
// the rest of the process. The metatype declaration lets std::string serve as a QTest column and
// be fetched with QFETCH.
Q_DECLARE_METATYPE(std::string)

class MessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the flags passed to Show, then the Qt icon, the standard button set and the
  // default button expected, the button the timer presses, and the ID Show must return.
  void Styles_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("caption");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");
    QTest::newRow("policy") << std::string(texts::kMsgUpdated) << std::string(texts::kCaptionUpdated)
                            << uint{MB_OK | MB_ICONINFORMATION} << int{QMessageBox::Information}
                            << int{QMessageBox::Ok} << int{QMessageBox::Ok} << int{QMessageBox::Ok} << IDOK;
    // The default and the answer are checked apart here. With MB_DEFBUTTON2 on an Ok/Cancel box,
    // Cancel is the default, yet pressing Ok must still return IDOK.
    QTest::newRow("quit question, Cancel default")
        << std::string(texts::kMsgConfirmQuit) << std::string(texts::kCaptionQuitUpdate)
        << uint{MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2} << int{QMessageBox::Question}
        << int{QMessageBox::Ok | QMessageBox::Cancel} << int{QMessageBox::Cancel} << int{QMessageBox::Ok} << IDOK;
    QTest::newRow("quit question answered Cancel")
        << std::string(texts::kMsgConfirmQuit) << std::string(texts::kCaptionQuitUpdate)
        << uint{MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2} << int{QMessageBox::Question}
        << int{QMessageBox::Ok | QMessageBox::Cancel} << int{QMessageBox::Cancel} << int{QMessageBox::Cancel}
        << IDCANCEL;
    QTest::newRow("install question") << std::string(texts::kMsgQuitToInstall)
                                      << std::string(texts::kCaptionProgramExit) << uint{MB_YESNO | MB_ICONQUESTION}
                                      << int{QMessageBox::Question} << int{QMessageBox::Yes | QMessageBox::No}
                                      << int{QMessageBox::Yes} << int{QMessageBox::No} << IDNO;
    // The caption is empty and only MB_OK is set, so no icon is expected. The "<b>" prefix must
    // come back unchanged, which works only because Styles also requires the PlainText format.
    QTest::newRow("no icon, markup shown as text")
        << std::string("<b>") + texts::kMsgThreadFailed << std::string() << uint{MB_OK} << int{QMessageBox::NoIcon}
        << int{QMessageBox::Ok} << int{QMessageBox::Ok} << int{QMessageBox::Ok} << IDOK;
  }

  void Styles() {
    QFETCH(std::string, text);
    QFETCH(std::string, caption);
    QFETCH(uint, flags);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, press);
    QFETCH(int, answer);

    // The -1 starting values mean that a timer which finds no message box leaves values that match
    // no row.
    struct Seen {
      QString title, text;
      int icon = -1, buttons = -1, defaultButton = -1;
      Qt::TextFormat format = Qt::AutoText;
    } seen;
    // A zero-delay single shot fires only once an event loop runs, and that is the modal loop
    // inside Show. So the box is read while it is open, and the reference to seen is used before
    // Show returns.
    QTimer::singleShot(0, [&seen, press] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seen = {box->windowTitle(), box->text(),  box->icon(), int(box->standardButtons()),
              box->defaultButton() != nullptr ? int(box->standardButton(box->defaultButton())) : 0,
              box->textFormat()};
      // Clicking the pressed button closes the box, and that is what lets Show return.
      box->button(QMessageBox::StandardButton(press))->click();
    });

    QtMessageService service;
    // The timer must be armed before this call, because Show blocks until the box is closed.
    QCOMPARE(service.Show(text, caption, flags, nullptr), answer);
    QCOMPARE(seen.title.toStdString(), GbkToUtf8(caption));
    QCOMPARE(seen.text.toStdString(), GbkToUtf8(text));
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.defaultButton, defaultButton);
  }
};

// The standard buttons read as Qt's Chinese translation spells them,
// whatever the machine's locale.
class ChineseButtonsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each box's buttons go into the map keyed by their standard button. The first button is then
  // clicked to close the box. The Yes/No box and the Ok/Cancel box together cover all four
  // captions.
  void ButtonsAreChinese() {
    QVERIFY(LoadChineseTranslation(*QCoreApplication::instance()));
    QMap<int, QString> seen;
    auto readButtons = [&seen] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      for (QAbstractButton* button : box->buttons()) seen[box->standardButton(button)] = button->text();
      box->buttons().first()->click();
    };
    QtMessageService service;
    QTimer::singleShot(0, readButtons);
    service.Show(texts::kMsgQuitToInstall, texts::kCaptionProgramExit, MB_YESNO | MB_ICONQUESTION, nullptr);
    // A single shot fires only once, so it is armed again before the second Show.
    QTimer::singleShot(0, readButtons);
    service.Show(texts::kMsgConfirmQuit, texts::kCaptionQuitUpdate, MB_OKCANCEL | MB_ICONQUESTION, nullptr);
    QCOMPARE(seen.value(QMessageBox::Yes), QString("是(&Y)"));
    QCOMPARE(seen.value(QMessageBox::No), QString("否(&N)"));
    QCOMPARE(seen.value(QMessageBox::Ok), QString("确定"));
    QCOMPARE(seen.value(QMessageBox::Cancel), QString("取消"));
  }
};

// One QApplication serves both test classes. The two results are ORed, so the exit code is
// non-zero if either run fails.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  MessageBoxTest styles;
  ChineseButtonsTest chinese;  // after the English ones: a translation cannot be taken back here
  return QTest::qExec(&styles, argc, argv) | QTest::qExec(&chinese, argc, argv);
}
#include "message_box_test.moc"
