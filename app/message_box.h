// The product's message boxes: Qt's modal box with the icon, buttons and
// default button the MB_* flags ask for.
#pragma once

#include "app/services.h"

namespace app {

class QtMessageService : public MessageService {
 public:
  int Show(const std::string& text, const std::string& caption, uint32_t flags, QWidget* owner) override;
};

}  // namespace app
