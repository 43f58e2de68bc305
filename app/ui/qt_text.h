// The one place where the program's GBK texts become Qt's strings.
#pragma once

#include <QString>
#include <string>

#include "platform/encoding.h"

namespace app {

inline QString ToQt(const std::string& gbk) { return QString::fromStdString(platform::GbkToUtf8(gbk)); }

}  // namespace app
