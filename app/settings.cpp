/*
 * Reads update.ini in the installation directory through QSettings into an UpdateSettings that
 * starts with its defaults. A key that is present and valid replaces its field; a missing or
 * invalid key leaves the default. Texts come back in GBK.
 */
#include "app/settings.h"

#include <QSettings>
#include <QString>

#include "platform/encoding.h"
#include "platform/paths.h"

namespace app {

namespace {

void ReadText(const QSettings& ini, const char* key, std::string& value) {
  // A key present with an empty value still replaces the default with an empty text.
  if (ini.contains(key)) value = platform::Utf8ToGbk(ini.value(key).toString().toStdString());
}

// A number from low to high; anything else keeps the value it has.
void ReadNumber(const QSettings& ini, const char* key, int low, int high, int& value) {
  if (!ini.contains(key)) return;
  bool ok = false;
  // The value is trimmed first, so " 8080 " reads as 8080; text that is not a whole number leaves
  // ok false.
  int number = ini.value(key).toString().trimmed().toInt(&ok);
  if (ok && number >= low && number <= high) value = number;
}

void ReadPort(const QSettings& ini, const char* key, uint16_t& port) {
  constexpr int kMaxPort = 65535;
  // The port is widened to int for the range check and narrowed again; 0 or 70000 keep the old
  // port, so the cast cannot wrap.
  int number = port;
  ReadNumber(ini, key, 1, kMaxPort, number);
  port = static_cast<uint16_t>(number);
}

}  // namespace

UpdateSettings LoadSettings(const std::string& installDir) {
  std::string path = platform::ToOsPath(platform::IncludeTrailingBackslash(installDir) + "update.ini");
  QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
  UpdateSettings settings;
  ReadText(ini, "info/host", settings.infoHost);
  ReadPort(ini, "info/port", settings.infoPort);
  ReadText(ini, "info/token", settings.token);
  // Timeouts run from 1 second up to one day, 86400 seconds.
  constexpr int kMaxTimeout = 24 * 60 * 60;
  ReadNumber(ini, "info/timeout", 1, kMaxTimeout, settings.infoTimeoutSeconds);
  ReadText(ini, "ftp/host", settings.ftpHost);
  ReadPort(ini, "ftp/port", settings.ftpPort);
  ReadText(ini, "ftp/user", settings.ftpUser);
  ReadText(ini, "ftp/password", settings.ftpPassword);
  ReadNumber(ini, "ftp/timeout", 1, kMaxTimeout, settings.ftpTimeoutSeconds);
  return settings;
}

}  // namespace app
