// The window speaks Chinese throughout: Qt's own texts, such as the
// standard buttons of the message boxes, come from Qt's Chinese
// translation, whatever the machine's locale.
#pragma once

class QCoreApplication;

namespace app {

// Installs Qt's Chinese translation on application; false (said on
// standard error) when the translation is not on the machine, and Qt's own
// texts then stay English.
bool LoadChineseTranslation(QCoreApplication& application);

}  // namespace app
