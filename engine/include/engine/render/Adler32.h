#pragma once
// The checksum that closes a zlib stream (the screenshots' PNG data).
#include <cstddef>
#include <cstdint>

namespace engine {

// `adler` (1 for a fresh stream) continued over `n` bytes at `p`: 16 bytes a step where the
// machine has SSE2.
uint32_t Adler32(uint32_t adler, const uint8_t* p, size_t n);

// The same, a byte at a time: what the fast path is checked against, and the path elsewhere.
uint32_t Adler32Bytewise(uint32_t adler, const uint8_t* p, size_t n);

// A checksum fed as a stream is made: a byte, a run of zeros (which costs one multiply) or a
// span at a time. The sums are reduced only every few million bytes.
class Adler32Sum {
 public:
  explicit Adler32Sum(uint32_t adler = 1) : s1_(adler & 0xFFFF), s2_(adler >> 16) {}
  void Byte(uint8_t b) {
    s1_ += b;
    s2_ += s1_;
    if (--left_ == 0) Reduce();
  }
  void Zeros(size_t n) {
    // Each zero adds nothing to s1 and s1 to s2; s1 times the prime adds nothing at all.
    const size_t k = n < kPrime ? n : n % kPrime;
    s2_ += s1_ * k;
    if (k >= left_)
      Reduce();
    else
      left_ -= k;
  }
  // `n` bytes (at most 4096) given by their sum and by their sum weighted n, n - 1, ... 1 from the
  // first: what a vector step finds of a block of bytes.
  void Sums(uint32_t sum, uint32_t weighted, uint32_t n) {
    s2_ += s1_ * n + weighted;
    s1_ += sum;
    if (n >= left_)
      Reduce();
    else
      left_ -= n;
  }
  void Span(const uint8_t* p, size_t n);
  uint32_t Value();

 private:
  static constexpr uint32_t kPrime = 65521;  // the sums are kept modulo this
  // Below this many bytes since the last reduction the sums stay far inside 64 bits.
  static constexpr size_t kReduceAfter = size_t(1) << 24;
  void Reduce();
  uint64_t s1_, s2_;
  size_t left_ = kReduceAfter;  // bytes until the next reduction
};

}  // namespace engine
