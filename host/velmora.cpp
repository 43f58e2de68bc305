// The demo host library. Its answers come from velmora.ini (host/settings.h);
// every call is recorded in velmora.log (host/call_log.h).
#include "host/velmora.h"

#include <filesystem>
#include <string>

#include "host/call_log.h"
#include "host/settings.h"

namespace {

// The texts handed to the updater live here until the next call of the same
// export: the updater copies them at once and never frees them.
std::string requestText;
std::string uploadTextValue;
std::string archiveNames;
std::string parameterValue;

velmora::Settings CurrentSettings() { return velmora::ReadSettings().value_or(velmora::Settings{}); }

// Copies the data folder of the current directory into backup, replacing
// older copies of the same files. No data folder means nothing to back up.
bool BackUpData() {
  std::error_code error;
  if (!std::filesystem::exists("data", error)) return !error;
  std::filesystem::copy("data", "backup",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                        error);
  return !error;
}

}  // namespace

char* LIBRARY_CALL beforeUpdate(uint8_t* mode, char** uploadText) {
  velmora::LogCall("beforeUpdate", "");
  auto settings = velmora::ReadSettings();
  if (!settings) {
    settings = velmora::Settings{};
    settings->request = "velmora.ini is missing";
  }
  requestText = settings->request;
  uploadTextValue = settings->upload;
  if (mode != nullptr) *mode = settings->mode;
  if (uploadText != nullptr) *uploadText = uploadTextValue.data();
  return requestText.data();
}

char* LIBRARY_CALL afterSocketRead(const char* reply) {
  archiveNames = reply != nullptr ? reply : "";
  velmora::LogCall("afterSocketRead", archiveNames);
  // The demo's update-information server already answers with the archive
  // names, one per line.
  return archiveNames.data();
}

void LIBRARY_CALL uploadsuc(const char* uploadedNames) { velmora::LogCall("uploadsuc", uploadedNames != nullptr ? uploadedNames : ""); }

void LIBRARY_CALL downloadsuc(const char* archiveStem) { velmora::LogCall("downloadsuc", archiveStem != nullptr ? archiveStem : ""); }

char* LIBRARY_CALL getSysparameter(const char* name) {
  std::string parameter = name != nullptr ? name : "";
  velmora::LogCall("getSysparameter", parameter);
  parameterValue = parameter == "reboot" ? CurrentSettings().reboot : std::string();
  return parameterValue.data();
}

int32_t LIBRARY_CALL imp_or_exp(int32_t direction) {
  velmora::LogCall("imp_or_exp", std::to_string(direction));
  // A backup that could not be made is a failed backup, whatever the
  // configured answer says.
  if (!BackUpData()) return 0;
  return CurrentSettings().backup;
}

uint8_t LIBRARY_CALL afterUpdate() {
  velmora::LogCall("afterUpdate", "");
  return CurrentSettings().afterUpdate;
}
