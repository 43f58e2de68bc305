// A dynamic library loaded by absolute path, never through a search path,
// and unloaded when the object goes away.
#pragma once

#include <string>

// The platform's standard calling convention of a library's exports: on
// 32-bit Windows the called function removes its arguments (stdcall), on
// other systems the C convention. The exports and the pointers they are
// called through must both say it.
#ifdef _WIN32
#define LIBRARY_CALL __stdcall
#else
#define LIBRARY_CALL
#endif

namespace platform {

class DynamicLibrary {
 public:
  // path is an internal path ("\opt\app\Velmora.dll"). A relative path is
  // refused rather than searched for, so that no other copy of the library
  // can be picked up from the library search path.
  explicit DynamicLibrary(const std::string& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // The address of an export; nullptr when it is missing or nothing is loaded.
  void* Symbol(const char* name) const;
  // Why loading failed (the loader's own words); empty when it succeeded.
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
