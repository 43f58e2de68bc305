// Everything zip-extract prints of an archive goes through the platform's
// one escaping rule.
#pragma once

#include "platform/printable.h"

namespace zip_extract {

using platform::Printable;

}  // namespace zip_extract
