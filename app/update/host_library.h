// The binding to the host library Velmora.dll, which decides what an update
// does. The library is loaded by absolute path for each use and unloaded
// right after it; every text it returns is copied before the unload and
// never freed here.
//
// A library that cannot be loaded, or an export it lacks, counts as a failed
// call with the result its caller already handles: mode 0 and empty texts,
// no archive names, a parameter that is not "yes", a failed backup, a failed
// update; uploadsuc and downloadsuc are simply not called.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/library.h"

namespace app {

// The exports as the library defines them (texts are GBK, zero-terminated).
using BeforeUpdateFunction = char* (LIBRARY_CALL*)(uint8_t* mode, char** uploadText);
using AfterSocketReadFunction = char* (LIBRARY_CALL*)(const char* reply);
using UploadSucFunction = void (LIBRARY_CALL*)(const char* uploadedNames);
using DownloadSucFunction = void (LIBRARY_CALL*)(const char* archiveStem);
using GetSysparameterFunction = char* (LIBRARY_CALL*)(const char* name);
using ImpOrExpFunction = int32_t (LIBRARY_CALL*)(int32_t direction);
using AfterUpdateFunction = uint8_t (LIBRARY_CALL*)();

// What beforeUpdate answers: the update's course and its two texts.
struct UpdatePlan {
  uint8_t mode = 0;
  std::string requestText;
  std::string uploadText;
};

// One loading of the library; it is unloaded when the object goes away.
// Where several calls belong to one use (the worker's downloadsuc after each
// archive, the installation's getSysparameter and imp_or_exp), they go
// through one object.
class HostLibrary {
 public:
  // A library that cannot be loaded is reported on standard error with the
  // loader's reason; the calls then give their failure results.
  explicit HostLibrary(const std::string& path);

  bool Loaded() const { return library_.Loaded(); }

  UpdatePlan beforeUpdate() const;
  std::string afterSocketRead(const std::string& reply) const;
  // True when the export was there and has been called.
  bool uploadsuc(const std::string& uploadedNames) const;
  bool downloadsuc(const std::string& archiveStem) const;
  std::string getSysparameter(const std::string& name) const;
  int32_t imp_or_exp(int32_t direction) const;
  bool afterUpdate() const;

 private:
  template <typename Function>
  Function Export(const char* name) const {
    return reinterpret_cast<Function>(library_.Symbol(name));
  }

  platform::DynamicLibrary library_;
};

// The library's file in the installation directory (internal path).
std::string HostLibraryPath(const std::string& installDir);

}  // namespace app
