// The CRC-32 of ZIP over an entry's output, the one check every entry
// passes. The register is kept bare: all ones at the start of an entry and
// complemented for the verdict.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zip {

uint32_t UpdateCrcRegister(uint32_t reg, const uint8_t* data, size_t length);

}  // namespace zip
