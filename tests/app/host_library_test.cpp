// The host-library binding against real libraries: the demo Velmora.dll with
// its velmora.ini contract, and libraries that lack exports.
#include <dlfcn.h>

#include <QtTest>
#include <filesystem>

#include "app/update/host_library.h"
#include "platform/paths.h"
#include "tests/app/app_support.h"

using namespace app;
using app_testing::Gbk;
using app_testing::InstallationDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// Converts an OS path to the application's internal path form.
std::string Internal(const std::string& osPath) { return platform::FromOsPath(osPath); }

bool StillLoaded(const std::string& osPath) {
  // RTLD_NOLOAD returns a handle only if the library is already loaded and never loads it.
  void* handle = ::dlopen(osPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

}  // namespace

class HostLibraryTest : public QObject {
  Q_OBJECT

 private slots:
  void DemoLibraryAnswersFromVelmoraIni() {
    InstallationDir install;
    // "\\n" in the C++ literal puts a backslash and n in the file, which becomes CR LF in
    // requestText; upload items are split at ';', trimmed and each ended with CR LF.
    install.WriteVelmoraIni(
        "mode=3\nrequest=第一行\\n第二行\nupload=a.txt; 文件 b.dat;\nreboot=yes\nbackup=7\nafter_update=0\n");
    std::filesystem::create_directories(install.Path("data/sub"));
    WriteFile(install.Path("data/sub/x.txt"), "kept");

    HostLibrary library(Internal(VELMORA_DLL));
    QVERIFY(library.Loaded());
    UpdatePlan plan = library.beforeUpdate();
    QCOMPARE(plan.mode, uint8_t{3});
    QCOMPARE(plan.requestText, Gbk("第一行\r\n第二行"));
    QCOMPARE(plan.uploadText, Gbk("a.txt\r\n文件 b.dat\r\n"));
    // afterSocketRead returns its input unchanged.
    QCOMPARE(library.afterSocketRead(Gbk("一.zip\r\ntwo.zip\r\n")), Gbk("一.zip\r\ntwo.zip\r\n"));
    QVERIFY(library.uploadsuc("a.txt\r\n\tb.dat\r\ndata\\new.txt\r\n"));
    QVERIFY(library.downloadsuc(Gbk("一")));
    QCOMPARE(library.getSysparameter("reboot"), std::string("yes"));
    // backup=7 is the return value, and the data folder is copied into backup, as x.txt shows.
    QCOMPARE(library.imp_or_exp(0), 7);
    QCOMPARE(ReadFile(install.Path("backup/sub/x.txt")), std::string("kept"));
    // after_update=0 makes afterUpdate return false.
    QVERIFY(!library.afterUpdate());

    // The log has a line per call, in call order: name, tab, argument, with CR, LF, tab and
    // backslash written as \r, \n, \t and \\.
    QCOMPARE(ReadFile(install.Path("velmora.log")),
             std::string("beforeUpdate\t\n"
                         "afterSocketRead\t一.zip\\r\\ntwo.zip\\r\\n\n"
                         "uploadsuc\ta.txt\\r\\n\\tb.dat\\r\\ndata\\\\new.txt\\r\\n\n"
                         "downloadsuc\t一\n"
                         "getSysparameter\treboot\n"
                         "imp_or_exp\t0\n"
                         "afterUpdate\t\n"));
  }

  void DemoLibraryDefaults_data() {
    QTest::addColumn<bool>("iniPresent");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("request");
    // Without the ini file mode is 0 and the request text carries the message; a key outside the
    // top of the file, in "[other]", is ignored.
    QTest::newRow("no velmora.ini") << false << "" << 0 << "velmora.ini is missing";
    QTest::newRow("no keys") << true << "" << 0 << "";
    QTest::newRow("other section only") << true << "[other]\nmode=2\n" << 0 << "";
    QTest::newRow("mode 255") << true << "mode=255\n" << 255 << "";
    // 256 is out of range, so mode falls back to 0 and the message quotes the value.
    QTest::newRow("mode out of range") << true << "mode=256\n" << 0
                                       << "velmora.ini: mode \"256\" is not a number from 0 to 255";
  }

  void DemoLibraryDefaults() {
    QFETCH(bool, iniPresent);
    QFETCH(QString, body);
    QFETCH(int, mode);
    QFETCH(QString, request);
    InstallationDir install;
    if (iniPresent) install.WriteVelmoraIni(body.toStdString());

    HostLibrary library(Internal(VELMORA_DLL));
    UpdatePlan plan = library.beforeUpdate();
    QCOMPARE(int{plan.mode}, mode);
    QCOMPARE(plan.requestText, request.toStdString());
    QCOMPARE(plan.uploadText, std::string());
    // reboot defaults to "no"; an unknown key gives an empty string.
    QCOMPARE(library.getSysparameter("reboot"), std::string("no"));
    QCOMPARE(library.getSysparameter("other"), std::string());
    QCOMPARE(library.imp_or_exp(0), 1);  // no data folder: nothing to back up
    // With no after_update key afterUpdate returns true.
    QVERIFY(library.afterUpdate());
  }

  // Each failure gives the result its caller already handles.
  void MissingLibraryOrExports_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hasBeforeUpdate");
    QTest::addColumn<bool>("hasAfterUpdate");
    // ".absent" appended to a real library path names a file that does not exist.
    QTest::newRow("no file") << QString::fromStdString(Internal(std::string(PARTIAL_DLL) + ".absent")) << false
                             << false;
    // A bare name would be searched for on the library path: it is refused.
    QTest::newRow("relative name") << "libc.so.6" << false << false;
    // This library's beforeUpdate gives mode 2 and its own texts whatever the ini file says.
    QTest::newRow("beforeUpdate and afterUpdate only") << QString::fromStdString(Internal(PARTIAL_DLL)) << true
                                                       << true;
    QTest::newRow("afterUpdate only") << QString::fromStdString(Internal(WITHOUT_BEFORE_DLL)) << false << true;
  }

  void MissingLibraryOrExports() {
    QFETCH(QString, path);
    QFETCH(bool, hasBeforeUpdate);
    QFETCH(bool, hasAfterUpdate);
    InstallationDir install;
    // The ini file asks for mode 3, so mode 2 can only come from the partial library.
    install.WriteVelmoraIni("mode=3\nrequest=x\nupload=y\nreboot=yes\n");

    HostLibrary library(path.toStdString());
    UpdatePlan plan = library.beforeUpdate();
    QCOMPARE(int{plan.mode}, hasBeforeUpdate ? 2 : 0);
    QCOMPARE(plan.requestText, std::string(hasBeforeUpdate ? "partial request" : ""));
    QCOMPARE(plan.uploadText, std::string(hasBeforeUpdate ? "partial.txt\r\n" : ""));
    // Missing exports give an empty string, false, or a value other than 1.
    QCOMPARE(library.afterSocketRead("a.zip\r\n"), std::string());
    QVERIFY(!library.uploadsuc("y\r\n"));
    QVERIFY(!library.downloadsuc("a"));
    QCOMPARE(library.getSysparameter("reboot"), std::string());
    QVERIFY(library.imp_or_exp(0) != 1);
    QCOMPARE(library.afterUpdate(), hasAfterUpdate);
    // No log means the demo library's code never ran.
    QVERIFY(!std::filesystem::exists(install.Path("velmora.log")));
  }

  void UnloadedAfterEachUse() {
    InstallationDir install;
    install.WriteVelmoraIni("mode=2\n");
    // The demo library must not be loaded before the test starts.
    QVERIFY(!StillLoaded(VELMORA_DLL));
    {
      HostLibrary library(Internal(VELMORA_DLL));
      QCOMPARE(int{library.beforeUpdate().mode}, 2);
      QVERIFY(StillLoaded(VELMORA_DLL));
    }
    // Once the HostLibrary object is gone, the library is no longer loaded.
    QVERIFY(!StillLoaded(VELMORA_DLL));
  }
};

QTEST_MAIN(HostLibraryTest)
#include "host_library_test.moc"
