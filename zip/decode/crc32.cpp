#include "zip/decode/crc32.h"

#include <zlib.h>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZIP_CRC_FOLDING 1
#include <immintrin.h>
#endif

namespace zip {

namespace {

// zlib takes and returns the complemented register.
uint32_t UpdateWithZlib(uint32_t reg, const uint8_t* data, size_t length) {
  return ~static_cast<uint32_t>(::crc32_z(~reg, data, length));
}

#ifdef ZIP_CRC_FOLDING

/*
 * Folding with carry-less multiplication (PCLMULQDQ), after Intel's paper
 * "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ
 * Instruction".  A 128-bit lane of the message, multiplied (carry-less) by
 * x^n mod P for the right n, is congruent to itself moved n bits further
 * on, so lanes can be folded onto the data 64 bytes (four lanes in flight)
 * or 16 bytes ahead with two multiplications and an XOR, and nothing but the
 * final 128 bits need a real reduction: to 64 bits, then to 32 by Barrett's
 * method.  The constants are those powers of x modulo the polynomial
 * 0x04C11DB7, bit-reflected and shifted as the paper derives them, with P'
 * and mu for the Barrett step.  XORing the register into the first 32 bits of the
 * message starts the division from that register.
 */
constexpr long long kFold4Low = 0x0154442bd4;    // x^(4*128+32) mod P, reflected
constexpr long long kFold4High = 0x01c6e41596;   // x^(4*128-32) mod P, reflected
constexpr long long kFold1Low = 0x01751997d0;    // x^(128+32) mod P, reflected
constexpr long long kFold1High = 0x00ccaa009e;   // x^(128-32) mod P, reflected
constexpr long long kFold64 = 0x0163cd6124;      // x^64 mod P, reflected
constexpr long long kPolynomial = 0x01db710641;  // P', reflected
constexpr long long kBarrettMu = 0x01f7011641;   // floor(x^64 / P), reflected

#define ZIP_CLMUL __attribute__((target("pclmul,sse4.1")))

ZIP_CLMUL __m128i Load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// acc carried forward by the constants' distance and added to the lane there.
ZIP_CLMUL __m128i FoldOnto(__m128i acc, __m128i constants, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(acc, constants, 0x00);
  __m128i high = _mm_clmulepi64_si128(acc, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// length a multiple of 16, at least 64.
ZIP_CLMUL uint32_t UpdateByFolding(uint32_t reg, const uint8_t* data, size_t length) {
  const __m128i fold4 = _mm_set_epi64x(kFold4High, kFold4Low);
  const __m128i fold1 = _mm_set_epi64x(kFold1High, kFold1Low);
  __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x2 = Load(data + 16);
  __m128i x3 = Load(data + 32);
  __m128i x4 = Load(data + 48);
  for (data += 64, length -= 64; length >= 64; data += 64, length -= 64) {
    x1 = FoldOnto(x1, fold4, Load(data));
    x2 = FoldOnto(x2, fold4, Load(data + 16));
    x3 = FoldOnto(x3, fold4, Load(data + 32));
    x4 = FoldOnto(x4, fold4, Load(data + 48));
  }
  x1 = FoldOnto(x1, fold1, x2);
  x1 = FoldOnto(x1, fold1, x3);
  x1 = FoldOnto(x1, fold1, x4);
  for (; length >= 16; data += 16, length -= 16) x1 = FoldOnto(x1, fold1, Load(data));

  // 128 bits to 64, then the low 32 folded with x^64 mod P.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold1, 0x10));
  __m128i rest = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), _mm_set_epi64x(0, kFold64), 0x00), rest);

  // Barrett's reduction to the 32-bit remainder.
  const __m128i barrett = _mm_set_epi64x(kBarrettMu, kPolynomial);
  __m128i quotient = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10), low32);
  x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(quotient, barrett, 0x00));
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

const bool kCanFold = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");

#endif

}  // namespace

uint32_t UpdateCrcRegister(uint32_t reg, const uint8_t* data, size_t length) {
#ifdef ZIP_CRC_FOLDING
  if (kCanFold && length >= 64) {
    size_t folded = length & ~size_t{15};
    reg = UpdateByFolding(reg, data, folded);
    data += folded;
    length -= folded;
  }
#endif
  return UpdateWithZlib(reg, data, length);
}

}  // namespace zip
