#include "app/settings.h"

#include <QSettings>
#include <QString>

#include "platform/encoding.h"
#include "platform/paths.h"

namespace app {

namespace {

void ReadText(const QSettings& ini, const char* key, std::string& value) {
  if (ini.contains(key)) value = platform::Utf8ToGbk(ini.value(key).toString().toStdString());
}

void ReadPort(const QSettings& ini, const char* key, uint16_t& port) {
  if (!ini.contains(key)) return;
  bool ok = false;
  int number = ini.value(key).toString().trimmed().toInt(&ok);
  if (ok && number >= 1 && number <= 65535) port = static_cast<uint16_t>(number);
}

}  // namespace

UpdateSettings LoadSettings(const std::string& installDir) {
  std::string path = platform::ToOsPath(platform::IncludeTrailingBackslash(installDir) + "update.ini");
  QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
  UpdateSettings settings;
  ReadText(ini, "info/host", settings.infoHost);
  ReadPort(ini, "info/port", settings.infoPort);
  ReadText(ini, "info/token", settings.token);
  ReadText(ini, "ftp/host", settings.ftpHost);
  ReadPort(ini, "ftp/port", settings.ftpPort);
  ReadText(ini, "ftp/user", settings.ftpUser);
  ReadText(ini, "ftp/password", settings.ftpPassword);
  return settings;
}

}  // namespace app
