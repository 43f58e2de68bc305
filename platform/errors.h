// The error classes of the platform layer. Every error the program raises
// derives from Exception; messages are the system's own texts (GBK bytes
// where they carry names).
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A list index or size outside the list, or a list rule broken.
class EListError : public Exception {
  using Exception::Exception;
};

class EStreamError : public Exception {
 public:
  explicit EStreamError(const std::string& message, int systemError = 0)
      : Exception(message), systemError_(systemError) {}
  // The system's error number (errno) behind the failure; 0 when none.
  int SystemError() const { return systemError_; }

 private:
  int systemError_;
};

// A stream that could not read the bytes a caller insisted on.
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};

// Creating a file failed; the message names the file and the system's reason.
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};

// Opening an existing file failed; the message names the file and the reason.
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};

// A value that cannot be converted: an invalid date, or an object assigned
// from a class it does not know.
class EConvertError : public Exception {
  using Exception::Exception;
};

class EClassNotFound : public Exception {
  using Exception::Exception;
};

}  // namespace platform
