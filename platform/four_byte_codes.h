// How a character GBK cannot hold is carried inside the program: as four
// bytes in the shape of GB18030's four-byte codes. Both systems' encoding
// code makes and reads them here, so a name crosses either boundary the
// same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The four-byte code of a code point (any but a surrogate).
std::string FourByteCode(uint32_t codePoint);

// The code point of the four bytes at text[at] when FourByteCode made
// them; nothing for anything else (GB18030's own codes of the plane among
// them).
std::optional<uint32_t> FourByteCodePoint(std::string_view text, size_t at);

}  // namespace platform
