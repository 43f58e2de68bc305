// The names of compression methods by their number, for the messages
// about entries whose method the engine does not decode.
#pragma once

#include <cstdint>

namespace zip {

// The method's name as the ZIP application note lists it ("BZip2",
// "Deflate64", "AES"); nullptr for a number it gives no name.
const char* MethodName(uint16_t method);

}  // namespace zip
