// The host library on Windows: LoadLibraryExW by absolute path. The
// library's own dependencies are looked for beside it first, never in the
// current directory before it.
#include "platform/desktop/library.h"

#include "platform/paths.h"
#include "platform/win32/wide.h"

namespace platform {

DynamicLibrary::DynamicLibrary(const std::string& path) {
  // A name without a drive or a root would be searched for along the
  // library search path: only an absolute path names exactly one file.
  if (!HasDriveLetter(path) && !path.starts_with("\\\\")) {
    error_ = "not an absolute path: " + path;
    return;
  }
  HMODULE module = ::LoadLibraryExW(win32::SystemPath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    error_ = "cannot load " + path + " (error " + std::to_string(::GetLastError()) + ")";
    return;
  }
  handle_ = module;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace platform
