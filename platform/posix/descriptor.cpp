/*
 * Closes the owned descriptor, if any, and marks it empty.
 */
#include "platform/descriptor.h"

#include <unistd.h>

namespace platform {

void TDescriptor::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
