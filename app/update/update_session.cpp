/*
 * Holds the session's startup, status and failure paths. FormCreate asks the host library for a
 * plan, resets the state and picks a course by plan.mode. Mode 1 fills the upload list and
 * connects to the file server at once. Modes 2 and 3 build request lines and open the
 * information-server exchange, mode 3 keeping its upload list too. Mode 0 ends the program, and
 * any other mode reports missing local information and closes. Messages go through showDialgOrnot,
 * so a silent run only sets the status and closes.
 */
#include "app/update/update_session.h"

#include <cstdio>

#include "app/update/host_library.h"
#include "app/update/install/run_installation.h"
#include "app/update/installation_paths.h"
#include "app/update/request_lines.h"
#include "app/update/texts.h"
#include "app/update/update_log.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"

namespace app {

UpdateSession::UpdateSession(SessionServices services, std::vector<std::string> commandLine, UpdateView& view)
    : services_(std::move(services)), commandLine_(std::move(commandLine)), view_(view) {
  SetUpForInstallation(uzip1_);
  uzip1_.Loaded();
}

UpdateSession::~UpdateSession() {
  // The worker reports to the window and reads the connection: it ends
  // before either goes.
  worker_.reset();
}

void UpdateSession::FormCreate() {
  state_.RunMode = ParamStr(1);
  std::string currentDir = platform::GetCurrentDir();

  UpdatePlan plan;
  {
    // The library's lifetime ends with this block, right after beforeUpdate returns.
    HostLibrary library(services_.hostLibraryPath(currentDir));
    plan = library.beforeUpdate();
  }

  if (plan.mode == 0) {
    // The host library's own text is the message; the close handlers do not
    // run, so the main program is not started again.
    ReportFailure("the host library gives no update (mode 0): " + update_log::Shown(plan.requestText));
    showDialgOrnot(plan.requestText, texts::kCaptionUpdateFailed);
    TerminateApplication();
    return;
  }

  // TransferDone starts true: no transfer is under way yet.
  state_.TransferDone = true;
  state_.DownloadList.Clear();
  state_.UploadList.Clear();
  state_.RequestLines.Clear();
  state_.InstallDir = InstallDirOf(currentDir);
  state_.UpdateFileDir = UpdateFileDirOf(state_.InstallDir);
  state_.Settings = LoadSettings(state_.InstallDir);

  switch (plan.mode) {
    case 1:
      state_.UploadList.SetText(plan.uploadText);
      ConnectFileServer();
      break;
    case 3:
      state_.UploadList.SetText(plan.uploadText);
      // Mode 3 sets the upload list and then takes mode 2's course, so it opens the exchange
      // instead of connecting to the file server here.
      [[fallthrough]];
    case 2: {
      const UpdateSettings& settings = state_.Settings;
      state_.RequestLines = BuildRequestLines(settings.token, plan.requestText);
      services_.exchange->Open(InfoServerAddress{settings.infoHost, settings.infoPort, settings.infoTimeoutSeconds,
                                               settings.infoTls, state_.InstallDir});
      break;
    }
    default:
      showDialgOrnot(texts::kMsgNoLocalInfo, texts::kCaptionUpdateFailed);
      CloseForm();
      break;
  }
}

void UpdateSession::showDialgOrnot(const std::string& text, const std::string& caption) {
  // Only RunMode "1" shows a box; "0" and any other value stay silent.
  if (state_.RunMode != "1") return;
  view_.Ask(text, caption, platform::MB_OK | platform::MB_ICONINFORMATION, BoxOwner::kApplication);
}

void UpdateSession::SetStatus(const std::string& text) {
  view_.ShowStatus(text);
  // The status is GBK and is converted so a UTF-8 terminal shows it; the flush makes each line
  // appear as it is set.
  std::printf("status: %s\n", platform::GbkToUtf8(text).c_str());
  std::fflush(stdout);
}

std::string UpdateSession::Status() const { return view_.Status(); }

void UpdateSession::CloseForm() { view_.CloseWindow(); }

void UpdateSession::TerminateApplication() {
  terminated_ = true;
  // Before the main loop runs this does nothing; the entry looks at the flag.
  view_.EndProgram();
}

void UpdateSession::ReportInfoExchangeFailure() {
  SetStatus(texts::kStatusInfoFailed);
  showDialgOrnot(texts::kMsgInfoFailed, texts::kCaptionUpdateFailed);
  CloseForm();
}

void UpdateSession::ReportFileServerFailure() {
  // Shares the info-failed status with ReportInfoExchangeFailure; only the message and caption
  // differ.
  SetStatus(texts::kStatusInfoFailed);
  showDialgOrnot(texts::kMsgFileServerFailed, texts::kCaptionDownloadFailed);
  CloseForm();
}

std::string UpdateSession::ParamStr(size_t index) const {
  // 1-based: index 0 or any index past the list gives an empty string, so ParamStr(1) on an empty
  // command line is empty.
  return index >= 1 && index <= commandLine_.size() ? commandLine_[index - 1] : std::string();
}

}  // namespace app
