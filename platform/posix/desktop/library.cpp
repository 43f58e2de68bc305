#include "platform/desktop/library.h"

#include <dlfcn.h>

#include "platform/paths.h"

namespace platform {

DynamicLibrary::DynamicLibrary(const std::string& path) {
  std::string osPath = ToOsPath(path);
  // dlopen searches LD_LIBRARY_PATH and the system folders for a name
  // without "/": only an absolute path names exactly one file.
  if (osPath.empty() || osPath[0] != '/') {
    error_ = "not an absolute path: " + osPath;
    return;
  }
  handle_ = ::dlopen(osPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    error_ = reason != nullptr ? reason : "cannot load " + osPath;
  }
}

DynamicLibrary::~DynamicLibrary() {
  // An unload failure leaves the library mapped until the process ends;
  // nothing the caller could do about it, so it is not reported.
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace platform
