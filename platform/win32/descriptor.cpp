// A descriptor of the C library, as every system has them; Windows closes
// it with its own name for close.
#include "platform/descriptor.h"

#include <io.h>

namespace platform {

void TDescriptor::Close() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
}

}  // namespace platform
