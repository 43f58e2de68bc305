// Running the real `update` program in a scratch installation, for the
// end-to-end tests: message boxes go through the program's test hook (they
// are recorded and answered, never shown) and every run is bounded by
// `timeout`, so a run that hangs fails with what it printed.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace app_testing {

inline constexpr char kRunLimit[] = "60";  // seconds; a run takes one or two
// The box an interactive run shows when the update failed.
inline const QString kUpdateFailed = "更新失败\t更新失败，请稍后再试！\t40";
// The box an interactive run shows when the update installed.
inline const QString kUpdated = "更新成功！\t您已经成功更新到最新版本！\t40";
// The boxes of a file server and of an exchange that failed.
inline const QString kFileServerFailed = "下载失败\t连接文件服务器出错,请稍后再试！\t40";
inline const QString kInfoFailed = "更新失败\t获取更新信息失败，请更换时间段再试！\t40";

// Whether one of lines (a server's commands) is line.
inline bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// An installation directory with the demo host library, a main program
// that leaves started.txt when it runs, and "updatefile/".
struct Installation {
  Installation() {
    install.PlaceHostLibrary();
    testing_support::WriteFile(install.Path("Corvane.exe"), "#!/bin/sh\ntouch started.txt\n");
    std::filesystem::permissions(install.Path("Corvane.exe"), std::filesystem::perms::owner_all);
    std::filesystem::create_directory(install.Path("updatefile"));
  }
  void Velmora(int mode, const std::string& upload = "", const std::string& more = "") const {
    install.WriteVelmoraIni("mode=" + std::to_string(mode) + "\nrequest=第一行\\n第二行\nupload=" + upload + "\n" +
                            more);
  }
  void UpdateIni(const std::string& sections) const { testing_support::WriteFile(install.Path("update.ini"), sections); }
  std::string Log() const {
    return Exists(install.Path("velmora.log")) ? testing_support::ReadFile(install.Path("velmora.log")) : "";
  }
  std::string Downloaded(const std::string& name) const {
    std::string path = install.Path("updatefile/" + name);
    return Exists(path) ? testing_support::ReadFile(path) : "<none>";
  }
  InstallationDir install;
};

struct Run {
  int exitCode = -1;
  std::string output;
  QStringList boxes;  // caption, text, flags
};

// The command line of a run in the installation (a shell command), bounded
// by limit seconds. An unbounded run execs the program itself in place of
// env, so that the process started is the updater.
inline std::string UpdateCommand(const std::string& runMode, const std::string& answers, bool bounded = true,
                                 const std::string& limit = kRunLimit) {
  return std::string(bounded ? "timeout " + limit + " env" : "exec env") +
         " -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen" +
         " UPDATE_TEST_MESSAGES=messages.txt UPDATE_TEST_ANSWERS=" + answers + " " +
         testing_support::ShellQuote(UPDATE_EXE) + " " + runMode;
}

inline QStringList Boxes(const Installation& at) {
  std::string messages = at.install.Path("messages.txt");
  if (!Exists(messages)) return {};
  return QString::fromStdString(testing_support::ReadFile(messages)).split('\n', Qt::SkipEmptyParts);
}

inline Run RunUpdate(const Installation& at, const std::string& runMode, const std::string& answers = "",
                     const std::string& limit = kRunLimit) {
  testing_support::CommandResult result =
      testing_support::RunCommand(UpdateCommand(runMode, answers, true, limit), at.install.Dir().Path());
  return Run{result.exitCode, result.output, Boxes(at)};
}

#define VERIFY_RUN(run)                                                  \
  do {                                                                   \
    QVERIFY2((run).exitCode == 0, (run).output.c_str());                 \
  } while (false)

// Every end of these runs goes through closing, which starts the main
// program again (its window is not open).
#define VERIFY_RELAUNCHED(at) QTRY_VERIFY_WITH_TIMEOUT(Exists((at).install.Path("started.txt")), 10000)

}  // namespace app_testing
