#include "PngWrite.h"

#include <SDL.h>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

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

// A literal's code in the low 16 bits and its length above them: one load a byte.
constexpr std::array<uint32_t, 256> kLiterals = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t b = 0; b < 256; ++b) t[b] = FixedSymbol(b).code | FixedSymbol(b).n << 16;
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

// A zlib stream of filtered rows in one block of deflate's fixed codes: bytes as literals, and a
// run of zeros (what the "sub" filter leaves of flat fills, most of a screen) as copies of the byte
// before it. Bits gather in a word that is stored whole and moved on by the bytes it completed, so
// no code waits on a test of how full the word is.
class FixedDeflate {
 public:
  // `input`: bytes to come. A literal takes at most 9 bits and a run never more than 8 a byte, so
  // the stream fits 9/8 of them, with room for the word stored past its end.
  explicit FixedDeflate(size_t input) : out_(new uint8_t[input / 8 * 9 + 64]) {
    out_[used_++] = 0x78;  // deflate, 32 KB window
    out_[used_++] = 0x01;  // fastest, no dictionary: (0x78 * 256 + 0x01) % 31 == 0
    acc_ = 1 | 1 << 1;     // the only block, and the last; fixed codes
    bits_ = 3;
  }
  // Bytes as literals, whatever they are.
  void Literals(const uint8_t* p, size_t n) {
    Coder c(*this);
    // Six codes of 9 bits fit the word beside the 7 bits a store can leave in it.
    for (; n >= 6; n -= 6, p += 6) {
      for (int k = 0; k < 6; ++k) c.Literal(p[k]);
      c.Store();
    }
    for (size_t k = 0; k < n; ++k) c.Literal(p[k]);
    c.Store();
  }
  // A run of `run` zeros (at least one).
  void Zeros(size_t run) {
    Coder c(*this);
    // A copy needs the byte before it to be a zero.
    c.Literal(0);
    --run;
    while (run >= 3) {
      const size_t len = run < 258 ? run : 258;
      // Leave no tail of one or two zeros after a full copy when another copy can take it.
      const size_t take = (run - len == 1 || run - len == 2) && len == 258 ? 255 : len;
      c.Put(kCopies[take].code, kCopies[take].n);
      c.Store();
      run -= take;
    }
    while (run-- > 0) c.Literal(0);
    c.Store();
  }
  // The stream closed with `adler`: its bytes and their number.
  const uint8_t* Finish(uint32_t adler, size_t& size) {
    {
      Coder c(*this);
      c.Put(FixedSymbol(256).code, FixedSymbol(256).n);
      c.Store();
    }
    if (bits_ > 0) out_[used_++] = static_cast<uint8_t>(acc_);
    for (int s = 24; s >= 0; s -= 8) out_[used_++] = static_cast<uint8_t>(adler >> s);
    size = used_;
    return out_.get();
  }

 private:
  // The stream's state in locals while codes go out (the stores could touch members as far as the
  // compiler knows), written back when done.
  struct Coder {
    FixedDeflate& z;
    uint8_t* out;
    size_t used;
    uint64_t acc;
    uint32_t bits;
    explicit Coder(FixedDeflate& d) : z(d), out(d.out_.get()), used(d.used_), acc(d.acc_), bits(d.bits_) {}
    ~Coder() {
      z.used_ = used;
      z.acc_ = acc;
      z.bits_ = bits;
    }
    [[gnu::always_inline]] void Put(uint32_t code, uint32_t n) {
      acc |= uint64_t(code) << bits;
      bits += n;
    }
    [[gnu::always_inline]] void Literal(uint8_t b) { Put(kLiterals[b] & 0xFFFF, kLiterals[b] >> 16); }
    // The word's whole bytes go out; at most 7 bits stay.
    [[gnu::always_inline]] void Store() {
      uint64_t word = acc;
      if constexpr (SDL_BYTEORDER != SDL_LIL_ENDIAN) word = SDL_Swap64(word);
      std::memcpy(out + used, &word, 8);
      used += bits >> 3;
      acc >>= bits & ~7u;
      bits &= 7;
    }
  };

  std::unique_ptr<uint8_t[]> out_;  // left unfilled: only the pages written are ever taken
  size_t used_ = 0;
  uint64_t acc_ = 0;
  uint32_t bits_ = 0;
};

// Rows filtered with "sub" (each byte less the same byte a pixel to its left), four pixels a step:
// a step of pixels equal to their left neighbours is sixteen zeros that only lengthen the run
// under way; a step with something else ends the run at its first byte that is not zero, gives
// its bytes up to its last such byte as literals and starts the next run after it.
class RowPacker {
 public:
  // `bgra`: the pixels hold blue, green, red and alpha in memory, in place of red first.
  RowPacker(FixedDeflate& z, bool bgra) : z_(z), bgra_(bgra) {}

  void Row(const uint8_t* row, int w) {
    Byte(1);  // the row's filter: sub
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i greenAlpha = _mm_set1_epi32(int32_t(0xFF00FF00u));
    __m128i prev = zero;
    for (int stop = 0; x + 4 <= w; x += 4) {
      // Sixteen pixels a step while each equals its left neighbour (most of a screen): which byte
      // is which does not matter to that. After a step that finds something else, its four steps
      // of four go one by one before the next try.
      while (x >= stop && x + 16 <= w) {
        const __m128i* at = reinterpret_cast<const __m128i*>(row + size_t(x) * 4);
        const __m128i v0 = _mm_loadu_si128(at), v1 = _mm_loadu_si128(at + 1), v2 = _mm_loadu_si128(at + 2),
                      v3 = _mm_loadu_si128(at + 3);
        const __m128i e0 = _mm_cmpeq_epi32(v0, _mm_or_si128(_mm_slli_si128(v0, 4), _mm_srli_si128(prev, 12)));
        const __m128i e1 = _mm_cmpeq_epi32(v1, _mm_or_si128(_mm_slli_si128(v1, 4), _mm_srli_si128(v0, 12)));
        const __m128i e2 = _mm_cmpeq_epi32(v2, _mm_or_si128(_mm_slli_si128(v2, 4), _mm_srli_si128(v1, 12)));
        const __m128i e3 = _mm_cmpeq_epi32(v3, _mm_or_si128(_mm_slli_si128(v3, 4), _mm_srli_si128(v2, 12)));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) != 0xFFFF) {
          stop = x + 16;
          break;
        }
        prev = v3;
        run_ += 64;
        sumZeros_ += 64;
        x += 16;
      }
      if (x + 4 > w) break;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x) * 4));
      __m128i d = _mm_sub_epi8(v, _mm_or_si128(_mm_slli_si128(v, 4), _mm_srli_si128(prev, 12)));
      prev = v;
      uint32_t nonZero = ~uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(d, zero))) & 0xFFFF;
      if (nonZero == 0) {
        run_ += 16;
        sumZeros_ += 16;
        continue;
      }
      if (bgra_) {
        const __m128i rb = _mm_andnot_si128(greenAlpha, d);
        d = _mm_or_si128(_mm_and_si128(d, greenAlpha), _mm_shufflehi_epi16(_mm_shufflelo_epi16(rb, 0xB1), 0xB1));
        nonZero = ~uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(d, zero))) & 0xFFFF;
      }
      // The checksum's step: the bytes' sum, and each byte weighted by 16 less its place.
      const __m128i sums = _mm_sad_epu8(d, zero);
      __m128i weighted = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(d, zero), kWeightsLo()),
                                       _mm_madd_epi16(_mm_unpackhi_epi8(d, zero), kWeightsHi()));
      weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, 0x4E));
      weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, 0xB1));
      const uint32_t sum = uint32_t(_mm_cvtsi128_si32(sums)) + uint32_t(_mm_extract_epi16(sums, 4));
      if (sumZeros_) sum_.Zeros(sumZeros_);
      sumZeros_ = 0;
      sum_.Sums(sum, uint32_t(_mm_cvtsi128_si32(weighted)), 16);
      alignas(16) uint8_t bytes[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes), d);
      Step(bytes, 16, nonZero);
    }
#endif
    // The pixels left over, one step of fewer than four (or every pixel without vector steps).
    for (; x < w; x += 4) {
      const int pixels = w - x < 4 ? w - x : 4;
      uint8_t bytes[16];
      uint32_t nonZero = 0;
      for (int k = 0; k < pixels * 4; ++k) {
        const int channel = bgra_ && (k & 3) != 1 && (k & 3) != 3 ? 2 - (k & 3) : (k & 3);
        const size_t at = size_t(x) * 4 + size_t(k - (k & 3) + channel);
        const uint8_t left = x * 4 + k >= 4 ? row[at - 4] : 0;
        bytes[k] = uint8_t(row[at] - left);
        if (bytes[k]) nonZero |= 1u << k;
      }
      if (nonZero == 0) {
        run_ += size_t(pixels) * 4;
        sumZeros_ += size_t(pixels) * 4;
        continue;
      }
      if (sumZeros_) sum_.Zeros(sumZeros_);
      sumZeros_ = 0;
      for (int k = 0; k < pixels * 4; ++k) sum_.Byte(bytes[k]);
      Step(bytes, pixels * 4, nonZero);
    }
    if (run_) z_.Zeros(run_);
    run_ = 0;
  }

  uint32_t Checksum() {
    if (sumZeros_) sum_.Zeros(sumZeros_);
    sumZeros_ = 0;
    return sum_.Value();
  }

 private:
#if defined(__SSE2__)
  static __m128i kWeightsLo() { return _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9); }
  static __m128i kWeightsHi() { return _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1); }
#endif
  void Byte(uint8_t b) {
    if (sumZeros_) sum_.Zeros(sumZeros_);
    sumZeros_ = 0;
    sum_.Byte(b);
    z_.Literals(&b, 1);
  }
  // `n` filtered bytes, those that are not zero marked in `nonZero` (never none).
  void Step(const uint8_t* bytes, int n, uint32_t nonZero) {
    const int first = __builtin_ctz(nonZero), last = 31 - __builtin_clz(nonZero);
    run_ += size_t(first);
    if (run_) z_.Zeros(run_);
    z_.Literals(bytes + first, size_t(last - first + 1));
    run_ = size_t(n - 1 - last);
  }

  FixedDeflate& z_;
  bool bgra_;
  size_t run_ = 0;       // zeros given to no code yet
  size_t sumZeros_ = 0;  // zeros not counted in the checksum yet
  Adler32Sum sum_;
};

}  // namespace

int EncodePng(SDL_Surface* shot, std::vector<unsigned char>& out) {
  const int w = shot->w, h = shot->h;
  if (w <= 0 || h <= 0) return -1;
  FixedDeflate z((size_t(w) * 4 + 1) * size_t(h));
  // A row at a time, straight from the frame; only other formats are converted, a row at a time.
  std::vector<uint8_t> rgba;
  bool ok = SDL_LockSurface(shot) == 0;
  // The offscreen frame's ARGB words hold B, G, R, A in memory on a little-endian machine.
  const bool argb = SDL_BYTEORDER == SDL_LIL_ENDIAN && shot->format->format == SDL_PIXELFORMAT_ARGB8888;
  const bool asIs = argb || shot->format->format == SDL_PIXELFORMAT_RGBA32;
  if (!asIs) rgba.resize(size_t(w) * 4);
  RowPacker rows(z, argb);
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
  size_t packedSize = 0;
  const uint8_t* packed = z.Finish(rows.Checksum(), packedSize);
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
  chunk("IDAT", packed, packedSize);
  chunk("IEND", nullptr, 0);
  return 0;
}

}  // namespace engine::render_detail
