/*
 * Wraps each export of the library in a method that looks the export up by name at the call, falls
 * back to a fixed result when it is absent, and copies any returned text into a std::string. The
 * constructor only reports a failed load. The methods then take their fallback results.
 */
#include "app/update/host_library.h"

#include <cstdio>

#include "app/update/update_log.h"
#include "platform/paths.h"

namespace app {

namespace {

// A text the library returns is copied at once; a null pointer is the empty text.
std::string Copy(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

HostLibrary::HostLibrary(const std::string& path) : library_(path) {
  if (!library_.Loaded())
    ReportFailure("the host library cannot be loaded: " + library_.Error());
}

UpdatePlan HostLibrary::beforeUpdate() const {
  UpdatePlan plan;
  auto function = Export<BeforeUpdateFunction>("beforeUpdate");
  if (function == nullptr) return plan;
  // uploadText stays null if the export leaves it unset, which Copy turns into an empty text.
  // Likewise, mode keeps its 0.
  char* uploadText = nullptr;
  // The export fills uploadText as an out parameter, so it is read only after this call. Both
  // texts are copied while the library is still loaded.
  plan.requestText = Copy(function(&plan.mode, &uploadText));
  plan.uploadText = Copy(uploadText);
  return plan;
}

std::string HostLibrary::afterSocketRead(const std::string& reply) const {
  auto function = Export<AfterSocketReadFunction>("afterSocketRead");
  return function != nullptr ? Copy(function(reply.c_str())) : std::string();
}

bool HostLibrary::uploadsuc(const std::string& uploadedNames) const {
  auto function = Export<UploadSucFunction>("uploadsuc");
  if (function != nullptr) function(uploadedNames.c_str());
  // Reports whether the export exists, not whether it succeeded, since the export returns nothing.
  return function != nullptr;
}

bool HostLibrary::downloadsuc(const std::string& archiveStem) const {
  auto function = Export<DownloadSucFunction>("downloadsuc");
  if (function != nullptr) function(archiveStem.c_str());
  return function != nullptr;
}

std::string HostLibrary::getSysparameter(const std::string& name) const {
  auto function = Export<GetSysparameterFunction>("getSysparameter");
  return function != nullptr ? Copy(function(name.c_str())) : std::string();
}

int32_t HostLibrary::imp_or_exp(int32_t direction) const {
  auto function = Export<ImpOrExpFunction>("imp_or_exp");
  // 0 is never the success value 1, so a missing export is a failed backup.
  return function != nullptr ? function(direction) : 0;
}

bool HostLibrary::afterUpdate() const {
  auto function = Export<AfterUpdateFunction>("afterUpdate");
  // Counts as success only when the export exists and returns nonzero. For example, a returned 2
  // counts as success.
  return function != nullptr && function() != 0;
}

std::string HostLibraryPath(const std::string& installDir) {
  return platform::IncludeTrailingBackslash(installDir) + "Velmora.dll";
}

}  // namespace app
