#include "engine/render/Adler32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {
constexpr uint32_t kBase = 65521;  // the largest prime below 2^16
// The most bytes whose sums fit 32 bits before they are reduced: 255n(n+1)/2 + (n+1)(kBase-1) < 2^32.
constexpr size_t kBlock = 5552;
}  // namespace

uint32_t Adler32Bytewise(uint32_t adler, const uint8_t* p, size_t n) {
  uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  while (n > 0) {
    size_t k = n < kBlock ? n : kBlock;
    n -= k;
    while (k--) {
      s1 += *p++;
      s2 += s1;
    }
    s1 %= kBase;
    s2 %= kBase;
  }
  return (s2 << 16) | s1;
}

#if defined(__SSE2__)
uint32_t Adler32(uint32_t adler, const uint8_t* p, size_t n) {
  uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  // Byte i of a 16-byte step counts 16 - i times towards s2.
  const __m128i wLo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i wHi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 16) {
    const size_t steps = (n < kBlock ? n : kBlock) / 16;
    n -= steps * 16;
    // sum: the block's bytes so far; before: the sum before each step, added up (each counts 16
    // times towards s2); weighted: each byte times its weight within its step.
    __m128i sum = zero, before = zero, weighted = zero;
    s2 += s1 * 16 * steps;
    for (size_t k = 0; k < steps; ++k, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      before = _mm_add_epi32(before, sum);
      sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), wLo));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), wHi));
    }
    alignas(16) uint32_t a[4], b[4], c[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), sum);
    _mm_store_si128(reinterpret_cast<__m128i*>(b), before);
    _mm_store_si128(reinterpret_cast<__m128i*>(c), weighted);
    s1 += uint64_t(a[0]) + a[2];
    s2 += 16 * (uint64_t(b[0]) + b[2]) + uint64_t(c[0]) + c[1] + c[2] + c[3];
    s1 %= kBase;
    s2 %= kBase;
  }
  return Adler32Bytewise(uint32_t(s2 << 16) | uint32_t(s1), p, n);
}
#else
uint32_t Adler32(uint32_t adler, const uint8_t* p, size_t n) {
  return Adler32Bytewise(adler, p, n);
}
#endif

}  // namespace engine

namespace engine {

void Adler32Sum::Reduce() {
  s1_ %= kBase;
  s2_ %= kBase;
  left_ = kReduceAfter;
}

void Adler32Sum::Span(const uint8_t* p, size_t n) {
  const uint32_t v = Adler32(Value(), p, n);
  s1_ = v & 0xFFFF;
  s2_ = v >> 16;
}

uint32_t Adler32Sum::Value() {
  Reduce();
  return uint32_t(s2_ << 16) | uint32_t(s1_);
}

}  // namespace engine
