// What the Qt window works through: the session's services and the
// message boxes. The product's are made next to the program's entry
// (app/default_services.h); a test puts its own in their place (a scripted
// message box, a recording main program).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/update/services.h"

class QWidget;

namespace app {

// Modal message boxes. text and caption are GBK; flags are the platform's
// MB_* values (buttons, icon, default button); the answer is IDOK, IDCANCEL,
// IDYES or IDNO. owner is the window that owns the box, nullptr for the
// application.
class MessageService {
 public:
  virtual ~MessageService() = default;
  virtual int Show(const std::string& text, const std::string& caption, uint32_t flags, QWidget* owner) = 0;
};

struct UpdaterServices : SessionServices {
  std::shared_ptr<MessageService> messages;
};

}  // namespace app
