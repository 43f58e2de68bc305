#include "app/update/settings.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/encoding.h"
#include "platform/paths.h"

namespace app {

namespace {

void ReadText(const QSettings& ini, const char* key, std::string& value) {
  if (ini.contains(key)) value = platform::Utf8ToGbk(ini.value(key).toString().toStdString());
}

// A value that must never read as empty by mistake: an unquoted "," makes
// a list, which is joined back as it was written.
void ReadWholeText(const QSettings& ini, const char* key, std::string& value) {
  if (!ini.contains(key)) return;
  QVariant read = ini.value(key);
  QString text = read.typeId() == QMetaType::QStringList ? read.toStringList().join(',') : read.toString();
  value = platform::Utf8ToGbk(text.toStdString());
}

// A number from low to high; anything else keeps the value it has.
void ReadNumber(const QSettings& ini, const char* key, int low, int high, int& value) {
  if (!ini.contains(key)) return;
  bool ok = false;
  int number = ini.value(key).toString().trimmed().toInt(&ok);
  if (ok && number >= low && number <= high) value = number;
}

void ReadPort(const QSettings& ini, const char* key, uint16_t& port) {
  constexpr int kMaxPort = 65535;
  int number = port;
  ReadNumber(ini, key, 1, kMaxPort, number);
  port = static_cast<uint16_t>(number);
}

void ReadTls(const QSettings& ini, const std::string& section, tls::TlsSettings& tls) {
  ReadWholeText(ini, (section + "/tls").c_str(), tls.mode);
  ReadWholeText(ini, (section + "/ca_file").c_str(), tls.caFile);
  ReadWholeText(ini, (section + "/tls_name").c_str(), tls.name);
}

}  // namespace

UpdateSettings LoadSettings(const std::string& installDir) {
  std::string path = platform::ToOsPath(platform::IncludeTrailingBackslash(installDir) + "update.ini");
  QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
  UpdateSettings settings;
  ReadText(ini, "info/host", settings.infoHost);
  ReadPort(ini, "info/port", settings.infoPort);
  ReadText(ini, "info/token", settings.token);
  constexpr int kMaxTimeout = 24 * 60 * 60;
  ReadNumber(ini, "info/timeout", 1, kMaxTimeout, settings.infoTimeoutSeconds);
  ReadTls(ini, "info", settings.infoTls);
  ReadText(ini, "ftp/host", settings.ftpHost);
  ReadPort(ini, "ftp/port", settings.ftpPort);
  ReadText(ini, "ftp/user", settings.ftpUser);
  ReadText(ini, "ftp/password", settings.ftpPassword);
  ReadNumber(ini, "ftp/timeout", 1, kMaxTimeout, settings.ftpTimeoutSeconds);
  ReadTls(ini, "ftp", settings.ftpTls);
  int log = settings.logEnabled ? 1 : 0;
  ReadNumber(ini, "log/enabled", 0, 1, log);
  settings.logEnabled = log != 0;

  // Set but malformed, it refuses every archive; it never counts as none.
  ReadWholeText(ini, "security/public_key", settings.publicKey);
  return settings;
}

}  // namespace app
