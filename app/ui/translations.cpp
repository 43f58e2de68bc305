#include "app/ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace app {

namespace {
// Qt's translation of its own base texts, as Qt installs it.
constexpr char kQtChinese[] = "qtbase_zh_CN";
}  // namespace

bool LoadChineseTranslation(QCoreApplication& application) {
  // Owned by the application, so it lives as long as the texts it gives.
  auto* translator = new QTranslator(&application);
  QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QString::fromLatin1(kQtChinese), folder)) {
    std::fprintf(stderr, "update: Qt's Chinese translation (%s in %s) is missing; Qt's own texts stay English\n",
                 kQtChinese, folder.toLocal8Bit().constData());
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace app
