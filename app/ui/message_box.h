// The product's message boxes: Qt's modal box with the icon, buttons and
// default button the MB_* flags ask for.
//
// A test hook: when the environment variable UPDATE_TEST_MESSAGES names a
// file, no box is shown. Each box is appended to that file as one line,
// "caption<TAB>text<TAB>flags" (UTF-8, flags in hexadecimal, "\", CR, LF and
// tab escaped as "\\", "\r", "\n", "\t"), and answered with the next word of
// UPDATE_TEST_ANSWERS ("ok", "cancel", "yes", "no", separated by commas), or
// with the box's default button once no word is left. So a test of the
// program sees every box and never meets a modal one.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ui/ui_services.h"

namespace app {

class QtMessageService : public MessageService {
 public:
  int Show(const std::string& text, const std::string& caption, uint32_t flags, QWidget* owner) override;
};

class RecordedMessageService : public MessageService {
 public:
  // answers: the words of UPDATE_TEST_ANSWERS.
  RecordedMessageService(std::string recordFile, const std::string& answers);
  int Show(const std::string& text, const std::string& caption, uint32_t flags, QWidget* owner) override;

 private:
  std::mutex mutex_;
  std::string recordFile_;
  std::vector<int> answers_;
  size_t next_ = 0;
};

// The recorded boxes when the test hook is set, Qt's boxes otherwise.
std::shared_ptr<MessageService> MessageServiceFromEnvironment();

}  // namespace app
