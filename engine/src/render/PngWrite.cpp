#include "PngWrite.h"

#include <SDL.h>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/render/Adler32.h"

namespace engine::render_detail {

namespace {

// A deflate code as it goes out: its bits already in the stream's order, and how many.
struct Bits {
  uint32_t code;
  uint32_t n;
};

// Huffman codes go out from their first bit: reversed into the stream's bit order.
constexpr uint32_t Reversed(uint32_t code, uint32_t n) {
  uint32_t r = 0;
  for (uint32_t k = 0; k < n; ++k) r |= ((code >> k) & 1u) << (n - 1 - k);
  return r;
}

// The fixed code of a literal/length symbol (0-285).
constexpr Bits FixedSymbol(uint32_t s) {
  if (s < 144) return {Reversed(0x30 + s, 8), 8};
  if (s < 256) return {Reversed(0x190 + (s - 144), 9), 9};
  if (s < 280) return {Reversed(s - 256, 7), 7};
  return {Reversed(0xC0 + (s - 280), 8), 8};
}

constexpr std::array<Bits, 256> kLiterals = [] {
  std::array<Bits, 256> t{};
  for (uint32_t b = 0; b < 256; ++b) t[b] = FixedSymbol(b);
  return t;
}();

// A copy of the byte just before, 3 to 258 times: the length's symbol, its extra bits and
// distance 1 (five zero bits), all in one.
constexpr std::array<Bits, 259> kCopies = [] {
  constexpr uint16_t kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr uint8_t kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<Bits, 259> t{};
  for (uint32_t len = 3; len <= 258; ++len) {
    int c = 28;
    while (kBase[c] > len) --c;
    Bits s = FixedSymbol(257 + uint32_t(c));
    s.code |= (len - kBase[c]) << s.n;
    s.n += kExtra[c] + 5;
    t[len] = s;
  }
  return t;
}();

// A zlib stream of filtered rows, written with deflate's fixed codes: bytes as literals, and a
// run of zeros (what the "sub" filter leaves of flat fills and gradients, most of a screen) as
// copies of the byte before it.
class ZeroRunDeflate {
 public:
  // `expect`: bytes of input to come; the stream is mostly far smaller.
  explicit ZeroRunDeflate(size_t expect) {
    Room(expect / 16 + 64);
    out_[used_++] = 0x78;  // deflate, 32 KB window
    out_[used_++] = 0x01;  // fastest, no dictionary: (0x78 * 256 + 0x01) % 31 == 0
    Put(1, 1);             // the only block, and the last
    Put(1, 2);             // fixed codes
  }
  // Room for `n` more bytes of input: at most 9 bits each (a literal; a copy of 3 or more takes
  // at most 18 bits).
  void Room(size_t n) {
    n += n / 8 + 16;
    if (out_.size() < used_ + n) out_.resize(std::max(out_.size() * 2, used_ + n));
  }
  // A byte that is not zero.
  [[gnu::always_inline]] void Byte(uint8_t b) {
    sum_.Byte(b);
    Literal(b);
  }
  // A run of `run` zeros (at least one), each after a byte that is not zero.
  [[gnu::always_inline]] void Zeros(size_t run) {
    sum_.Zeros(run);
    // A copy needs the byte before it to be a zero.
    Literal(0);
    --run;
    while (run >= 3) {
      const size_t len = run < 258 ? run : 258;
      // Leave no tail of one or two zeros after a full copy when another copy can take it.
      const size_t take = (run - len == 1 || run - len == 2) && len == 258 ? 255 : len;
      Put(kCopies[take].code, kCopies[take].n);
      run -= take;
    }
    while (run-- > 0) Literal(0);
  }
  // The stream's bytes, closed.
  std::vector<uint8_t>& Finish() {
    Room(16);
    Put(FixedSymbol(256).code, FixedSymbol(256).n);
    while (bits_ > 0) {
      out_[used_++] = static_cast<uint8_t>(acc_);
      acc_ >>= 8;
      bits_ = bits_ > 8 ? bits_ - 8 : 0;
    }
    const uint32_t adler = sum_.Value();
    for (int s = 24; s >= 0; s -= 8) out_[used_++] = static_cast<uint8_t>(adler >> s);
    out_.resize(used_);
    return out_;
  }

 private:
  // Whole bytes leave the accumulator four at a time; Room() was made for them.
  [[gnu::always_inline]] void Put(uint32_t code, uint32_t n) {
    acc_ |= uint64_t(code) << bits_;
    bits_ += n;
    if (bits_ >= 32) {
      const uint32_t word = static_cast<uint32_t>(acc_);
      if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        std::memcpy(out_.data() + used_, &word, 4);
      } else {
        for (int k = 0; k < 4; ++k) out_[used_ + size_t(k)] = static_cast<uint8_t>(word >> (8 * k));
      }
      used_ += 4;
      acc_ >>= 32;
      bits_ -= 32;
    }
  }
  [[gnu::always_inline]] void Literal(uint8_t b) { Put(kLiterals[b].code, kLiterals[b].n); }

  std::vector<uint8_t> out_;
  size_t used_ = 0;
  uint64_t acc_ = 0;
  uint32_t bits_ = 0;
  Adler32Sum sum_;
};

// Where red, green, blue and alpha sit in a pixel's four bytes.
struct Order {
  int r, g, b, a;
};

// One row, filtered with "sub" (each byte less the same byte a pixel to its left) and packed
// without the filtered bytes ever being stored: a pixel equal to the one on its left is four
// zeros, and four such pixels are found with one compare.
class RowPacker {
 public:
  RowPacker(ZeroRunDeflate& z, Order order) : z_(z) {
    // Where each byte sits in the pixel's word as memory holds it.
    const int at[4] = {order.r, order.g, order.b, order.a};
    for (int k = 0; k < 4; ++k) shift_[k] = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * at[k] : 24 - 8 * at[k];
  }

  void Row(const uint8_t* row, int w) {
    z_.Room(size_t(w) * 4 + 1);
    z_.Byte(1);  // the row's filter: sub
    run_ = 0;
    int x = 0;
#if defined(__SSE2__)
    __m128i prev = _mm_setzero_si128();
    for (; x + 8 <= w; x += 8) {
      // Sixteen pixels a step while each equals its left neighbour (most of a screen).
      while (x + 16 <= w) {
        const __m128i* at = reinterpret_cast<const __m128i*>(row + size_t(x) * 4);
        const __m128i v0 = _mm_loadu_si128(at), v1 = _mm_loadu_si128(at + 1), v2 = _mm_loadu_si128(at + 2),
                      v3 = _mm_loadu_si128(at + 3);
        const __m128i e0 = _mm_cmpeq_epi32(v0, _mm_or_si128(_mm_slli_si128(v0, 4), _mm_srli_si128(prev, 12)));
        const __m128i e1 = _mm_cmpeq_epi32(v1, _mm_or_si128(_mm_slli_si128(v1, 4), _mm_srli_si128(v0, 12)));
        const __m128i e2 = _mm_cmpeq_epi32(v2, _mm_or_si128(_mm_slli_si128(v2, 4), _mm_srli_si128(v1, 12)));
        const __m128i e3 = _mm_cmpeq_epi32(v3, _mm_or_si128(_mm_slli_si128(v3, 4), _mm_srli_si128(v2, 12)));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) != 0xFFFF) break;
        prev = v3;
        run_ += 64;
        x += 16;
      }
      if (x + 8 > w) break;
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x) * 4));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x) * 4 + 16));
      const __m128i l0 = _mm_or_si128(_mm_slli_si128(v0, 4), _mm_srli_si128(prev, 12));
      const __m128i l1 = _mm_or_si128(_mm_slli_si128(v1, 4), _mm_srli_si128(v0, 12));
      const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v0, l0))) |
                       _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v1, l1))) << 4;
      prev = v1;
      if (same == 0xFF) {
        run_ += 32;
        continue;
      }
      for (int k = 0; k < 8; ++k) {
        if (same >> k & 1)
          run_ += 4;
        else
          Pixel(row, x + k);
      }
    }
    for (; x + 4 <= w; x += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x) * 4));
      const __m128i left = _mm_or_si128(_mm_slli_si128(v, 4), _mm_srli_si128(prev, 12));
      const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, left)));
      prev = v;
      if (same == 0xF) {
        run_ += 16;
        continue;
      }
      for (int k = 0; k < 4; ++k) {
        if (same >> k & 1)
          run_ += 4;
        else
          Pixel(row, x + k);
      }
    }
#endif
    for (; x < w; ++x) Pixel(row, x);
    if (run_) z_.Zeros(run_);
  }

 private:
  void Pixel(const uint8_t* row, int x) {
    uint32_t p, l = 0;
    std::memcpy(&p, row + size_t(x) * 4, 4);
    if (x > 0) std::memcpy(&l, row + size_t(x) * 4 - 4, 4);
    // Each byte less the byte to its left, the four at once with no borrow between them.
    constexpr uint32_t kHigh = 0x80808080u;
    const uint32_t diff = ((p | kHigh) - (l & ~kHigh)) ^ ((p ^ ~l) & kHigh);
    for (int k = 0; k < 4; ++k) {
      const uint8_t d = static_cast<uint8_t>(diff >> shift_[k]);
      if (d == 0) {
        ++run_;
        continue;
      }
      if (run_) z_.Zeros(run_);
      run_ = 0;
      z_.Byte(d);
    }
  }
  ZeroRunDeflate& z_;
  int shift_[4];  // of red, green, blue and alpha, the order the file holds them in
  size_t run_ = 0;
};

}  // namespace

// Rows are stored with the "sub" filter: screens of flat fills and gradients are then mostly zeros.
int EncodePng(SDL_Surface* shot, std::vector<unsigned char>& out) {
  const int w = shot->w, h = shot->h;
  if (w <= 0 || h <= 0) return -1;
  ZeroRunDeflate z((size_t(w) * 4 + 1) * size_t(h));
  // A row at a time, straight from the frame; only other formats are converted, a row at a time.
  std::vector<uint8_t> rgba;
  bool ok = SDL_LockSurface(shot) == 0;
  // The offscreen frame's ARGB words hold B, G, R, A in memory on a little-endian machine.
  const bool argb = SDL_BYTEORDER == SDL_LIL_ENDIAN && shot->format->format == SDL_PIXELFORMAT_ARGB8888;
  const bool asIs = argb || shot->format->format == SDL_PIXELFORMAT_RGBA32;
  if (!asIs) rgba.resize(size_t(w) * 4);
  RowPacker rows(z, argb ? Order{2, 1, 0, 3} : Order{0, 1, 2, 3});
  for (int y = 0; ok && y < h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(shot->pixels) + size_t(y) * size_t(shot->pitch);
    if (!asIs) {
      ok = SDL_ConvertPixels(w, 1, shot->format->format, row, shot->pitch, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                             w * 4) == 0;
      row = rgba.data();
    }
    if (ok) rows.Row(row, w);
  }
  if (shot->pixels) SDL_UnlockSurface(shot);
  if (!ok) return -1;
  std::vector<uint8_t>& packed = z.Finish();
  const size_t packedSize = packed.size();
  out.clear();
  out.reserve(packedSize + 64);
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), signature, signature + 8);
  auto be32 = [&out](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  auto chunk = [&](const char* type, const uint8_t* data, size_t n) {
    be32(static_cast<uint32_t>(n));
    size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (n) out.insert(out.end(), data, data + n);
    be32(static_cast<uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(n + 4))));
  };
  uint8_t ihdr[13];
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<uint8_t>(uint32_t(w) >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<uint8_t>(uint32_t(h) >> (24 - 8 * i));
  }
  ihdr[8] = 8;  // bits per channel
  ihdr[9] = 6;  // RGBA
  ihdr[10] = ihdr[11] = ihdr[12] = 0;
  chunk("IHDR", ihdr, sizeof ihdr);
  chunk("IDAT", packed.data(), packedSize);
  chunk("IEND", nullptr, 0);
  return 0;
}

}  // namespace engine::render_detail
