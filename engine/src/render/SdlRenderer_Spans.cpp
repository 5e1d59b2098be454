// Rows of ARGB pixels filled, blended, tinted and copied: the same sums as SDL's software blend,
// several pixels a step.

#include "SdlRenderer.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstring>

namespace engine::render_detail {

// SDL's blend of a see-through fill onto ARGB pixels: each channel d*(255-a)/255 (down) plus the
// fill's own, already weighed by its alpha (`p`: a, r*a/255, g*a/255, b*a/255).
#if defined(__x86_64__)
// BlendFillSpan eight pixels at a time, the same sums: a guide's dim lies over the whole frame.
// Leaves `x` at the first pixel not done.
__attribute__((target("avx2"))) void SdlRenderer::BlendFillSpanWide(uint32_t* d, int& x, int to, uint32_t p) {
  const uint32_t inva = 255 - (p >> 24);
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1), k257 = _mm256_set1_epi16(257),
                keep = _mm256_set1_epi16(static_cast<short>(inva)), add = _mm256_set1_epi32(static_cast<int>(p));
  __m256i lastIn = zero, lastOut = zero;
  bool any = false;
  for (; x + 8 <= to; x += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(d + x);
    const __m256i now = _mm256_loadu_si256(at);
    if (any && _mm256_movemask_epi8(_mm256_cmpeq_epi32(now, lastIn)) == -1) {
      _mm256_storeu_si256(at, lastOut);
      continue;
    }
    // Unpacking and packing keep to each 128-bit half, so the pixels come back in order.
    const __m256i lo =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(now, zero), keep), one), k257);
    const __m256i hi =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(now, zero), keep), one), k257);
    lastIn = now;
    lastOut = _mm256_add_epi8(_mm256_packus_epi16(lo, hi), add);
    any = true;
    _mm256_storeu_si256(at, lastOut);
  }
}

bool SdlRenderer::Wide() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}
#endif

void SdlRenderer::BlendFillSpan(uint32_t* d, int from, int to, uint32_t p) {
  const uint32_t inva = 255 - (p >> 24);
  int x = from;
#if defined(__x86_64__)
  if (to - from >= 8 && Wide()) BlendFillSpanWide(d, x, to, p);
#endif
#if defined(__SSE2__)
  // Four pixels at a time on 16-bit lanes; v/255 rounded down is ((v + 1) * 257) >> 16 for
  // every product of two bytes.
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), k257 = _mm_set1_epi16(257),
                keep = _mm_set1_epi16(static_cast<short>(inva));
  const __m128i add = _mm_set1_epi32(static_cast<int>(p));
  auto div255 = [&](__m128i v) { return _mm_mulhi_epu16(_mm_add_epi16(v, one), k257); };
  // A dim mostly lies over flat colour: four pixels as the four before them take the result
  // of those.
  __m128i lastIn = _mm_setzero_si128(), lastOut = _mm_setzero_si128();
  bool any = false;
  for (; x + 4 <= to; x += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(d + x);
    // Eight at a time while they stay the same.
    while (any && x + 8 <= to &&
           _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(at), lastIn),
                                           _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), lastIn))) == 0xFFFF) {
      _mm_storeu_si128(at, lastOut);
      _mm_storeu_si128(at + 1, lastOut);
      x += 8;
      at += 2;
    }
    if (x + 4 > to) break;
    const __m128i now = _mm_loadu_si128(at);
    if (any && _mm_movemask_epi8(_mm_cmpeq_epi32(now, lastIn)) == 0xFFFF) {
      _mm_storeu_si128(at, lastOut);
      continue;
    }
    const __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(now, zero), keep));
    const __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(now, zero), keep));
    lastIn = now;
    lastOut = _mm_add_epi8(_mm_packus_epi16(lo, hi), add);
    any = true;
    _mm_storeu_si128(at, lastOut);
  }
#endif
  for (; x < to; ++x) {
    const uint32_t dp = d[x];
    const uint32_t r = ((dp >> 16) & 255) * inva / 255, g = ((dp >> 8) & 255) * inva / 255, b = (dp & 255) * inva / 255,
                   a = (dp >> 24) * inva / 255;
    d[x] = (a << 24 | r << 16 | g << 8 | b) + p;
  }
}

// A row of one colour `p` over output columns [from, to), as the blitter lays a picture.
void SdlRenderer::OneColourSpan(uint32_t p, uint32_t* d, int from, int to, const Mod* mod) {
  if (mod && (p >> 24) == 255 && mod->a == 255) {
    // Tinted but opaque: what shows through is nothing, so every pixel is the tinted colour.
    p = 0xff000000u | ((p >> 16) & 255) * mod->r / 255 << 16 | ((p >> 8) & 255) * mod->g / 255 << 8 |
        (p & 255) * mod->b / 255;
    mod = nullptr;
  }
  if (!mod && (p >> 24) == 255) return FillSpan(d, from, to, p);
  if (!mod) return SeeThroughSpan(p, d, from, to);
  ModulatedColourSpan(p, d, from, to, *mod);
}

// ModulateSpan's sums for a source of one colour: the tinted colour weighed by its faded alpha is
// the same for every pixel, so the row is that colour's see-through fill (BlendFillSpan takes the
// same steps, each divided by 255 rounded down).
void SdlRenderer::ModulatedColourSpan(uint32_t p, uint32_t* d, int from, int to, const Mod& mod) {
  uint32_t sa = p >> 24, sr = (p >> 16) & 255, sg = (p >> 8) & 255, sb = p & 255;
  sr = sr * mod.r / 255;
  sg = sg * mod.g / 255;
  sb = sb * mod.b / 255;
  sa = sa * mod.a / 255;
  if (sa == 0) return;
  BlendFillSpan(d, from, to, sa << 24 | (sr * sa / 255) << 16 | (sg * sa / 255) << 8 | sb * sa / 255);
}

void SdlRenderer::FillSpan(uint32_t* d, int from, int to, uint32_t p) {
  int x = from;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(static_cast<int>(p));
  auto put = [&](uint32_t* at) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); };
  if (to - x >= 4) {
    uint32_t* at = d + x;
    uint32_t* const end = d + to;
    for (; end - at >= 16; at += 16) {
      put(at);
      put(at + 4);
      put(at + 8);
      put(at + 12);
    }
    for (; end - at >= 4; at += 4) put(at);
    // The rest: the four ending at `to` (a fill may lay a pixel twice).
    if (at < end) put(end - 4);
    return;
  }
#endif
  for (; x < to; ++x) d[x] = p;
}

// BlendSpan for one see-through colour `p`: its own share (s*a/256, alpha a*255/256, down) is
// the same for every pixel, what shows through (d*(255-a)/256, down) is added to it.
void SdlRenderer::SeeThroughSpan(uint32_t p, uint32_t* d, int from, int to) {
  const uint32_t a = p >> 24, inv = 255 - a;
  if (a == 0) return;
  const uint32_t own = (a * 255 >> 8) << 24 | (((p >> 16) & 255) * a >> 8) << 16 | (((p >> 8) & 255) * a >> 8) << 8 |
                       ((p & 255) * a >> 8);
  int x = from;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), keep = _mm_set1_epi16(static_cast<short>(inv)),
                add = _mm_set1_epi32(static_cast<int>(own));
  for (; x + 4 <= to; x += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(d + x);
    const __m128i dp = _mm_loadu_si128(at);
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), keep), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), keep), 8);
    _mm_storeu_si128(at, _mm_add_epi8(_mm_packus_epi16(lo, hi), add));
  }
#endif
  for (; x < to; ++x) {
    const uint32_t dp = d[x];
    d[x] = own + ((dp >> 24) * inv >> 8 << 24 | ((dp >> 16) & 255) * inv >> 8 << 16 |
                  ((dp >> 8) & 255) * inv >> 8 << 8 | (dp & 255) * inv >> 8);
  }
}

// The same into ARGB pixels `to` (`pitch` pixels a row), within `area`.
void SdlRenderer::Blit(uint32_t* to, int pitch, const SDL_Rect& area, const Tex& t, const SDL_Rect& src, int dx, int dy,
                       const Mod* mod) {
  const int x0 = std::max(dx, area.x), x1 = std::min(dx + src.w, area.x + area.w);
  const int y0 = std::max(dy, area.y), y1 = std::min(dy + src.h, area.y + area.h);
  if (x1 <= x0 || y1 <= y0) return;
  const int shift = dx - src.x;  // source column + shift = output column
  const int sx0 = x0 - shift, sx1 = x1 - shift;
  for (int y = y0; y < y1; ++y) {
    const int sy = src.y + (y - dy);
    if (t.narrow) {
      OneColourSpan(t.px[size_t(sy)], to + ptrdiff_t(y) * pitch, x0, x1, mod);
      continue;
    }
    const uint32_t* s = t.px.data() + size_t(sy) * size_t(t.w);
    uint32_t* d = to + ptrdiff_t(y) * pitch + shift;
    const auto& vis = t.visibleRuns[size_t(sy)];
    const int v0 = std::max(sx0, vis.first), v1 = std::min(sx1, vis.second);
    if (v1 <= v0) continue;
    if (mod) {
      ModulateSpan(s, d, v0, v1, *mod);
      continue;
    }
    LaySpan(s, d, v0, v1, t.opaqueRuns[size_t(sy)]);
  }
}

#if defined(__x86_64__)
namespace {

// v/255 rounded down on 16-bit lanes, for every product of two bytes.
__attribute__((target("avx2"))) inline __m256i Div255Wide(__m256i v) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(1)), _mm256_set1_epi16(257));
}

// ModulateSpan's steps for two pixels of each 128-bit half, widened to 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i ModulateWide(__m256i sv, __m256i dv, __m256i tint, __m256i alphaLanes) {
  const __m256i full = _mm256_set1_epi16(255);
  sv = Div255Wide(_mm256_mullo_epi16(sv, tint));
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sv, 0xFF), 0xFF);
  sv = Div255Wide(
      _mm256_mullo_epi16(sv, _mm256_or_si256(_mm256_andnot_si256(alphaLanes, a), _mm256_and_si256(alphaLanes, full))));
  return _mm256_add_epi16(sv, Div255Wide(_mm256_mullo_epi16(dv, _mm256_sub_epi16(full, a))));
}

}  // namespace

// ModulateSpan eight pixels at a time, the same steps (a panel fading in lies over most of a
// frame). Unpacking and packing keep to each 128-bit half, so the pixels come back in order.
// Leaves `x` at the first pixel not done.
__attribute__((target("avx2"))) void SdlRenderer::ModulateSpanWide(const uint32_t* s, uint32_t* d, int& x, int to,
                                                                   const Mod& m) {
  const __m256i zero = _mm256_setzero_si256();
  const short a = static_cast<short>(m.a), r = static_cast<short>(m.r), g = static_cast<short>(m.g),
              b = static_cast<short>(m.b);
  const __m256i tint = _mm256_setr_epi16(b, g, r, a, b, g, r, a, b, g, r, a, b, g, r, a);
  const __m256i alphaLanes = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
  for (; x + 8 <= to; x += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
    // Eight pixels of alpha 0 leave what is under them as it is.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(sp, 24), zero)) == -1) continue;
    __m256i* at = reinterpret_cast<__m256i*>(d + x);
    const __m256i dp = _mm256_loadu_si256(at);
    _mm256_storeu_si256(
        at, _mm256_packus_epi16(
                ModulateWide(_mm256_unpacklo_epi8(sp, zero), _mm256_unpacklo_epi8(dp, zero), tint, alphaLanes),
                ModulateWide(_mm256_unpackhi_epi8(sp, zero), _mm256_unpackhi_epi8(dp, zero), tint, alphaLanes)));
  }
}
#endif

// SDL's blend of a modulated picture: colour and alpha scaled by the tint, colour then
// weighed by its alpha, laid over with what shows through (each step divided by 255, down).
void SdlRenderer::ModulateSpan(const uint32_t* s, uint32_t* d, int from, int to, const Mod& m) {
  const bool colour = m.r != 255 || m.g != 255 || m.b != 255, fade = m.a != 255;
  int x = from;
#if defined(__x86_64__)
  if (to - from >= 8 && Wide()) ModulateSpanWide(s, d, x, to, m);
#endif
#if defined(__SSE2__)
  // Four pixels at a time, the same steps on 16-bit lanes (blue, green, red, alpha); each
  // product of two bytes divided by 255 rounded down as ((v + 1) * 257) >> 16. A tint or
  // alpha of 255 leaves its channel as it is, as skipping the step does.
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), k257 = _mm_set1_epi16(257),
                full = _mm_set1_epi16(255);
  const __m128i tint =
      _mm_set_epi16(static_cast<short>(m.a), static_cast<short>(m.r), static_cast<short>(m.g), static_cast<short>(m.b),
                    static_cast<short>(m.a), static_cast<short>(m.r), static_cast<short>(m.g), static_cast<short>(m.b));
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  auto div255 = [&](__m128i v) { return _mm_mulhi_epu16(_mm_add_epi16(v, one), k257); };
  auto two = [&](__m128i sv, __m128i dv) {
    sv = div255(_mm_mullo_epi16(sv, tint));
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, 0xFF), 0xFF);
    sv = div255(_mm_mullo_epi16(sv, _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, full))));
    return _mm_add_epi16(sv, div255(_mm_mullo_epi16(dv, _mm_sub_epi16(full, a))));
  };
  for (; x + 4 <= to; x += 4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    // Four pixels of alpha 0 leave what is under them as it is (the space around a glyph).
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sp, 24), zero)) == 0xFFFF) continue;
    __m128i* at = reinterpret_cast<__m128i*>(d + x);
    const __m128i dp = _mm_loadu_si128(at);
    _mm_storeu_si128(at, _mm_packus_epi16(two(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero)),
                                          two(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero))));
  }
#endif
  for (; x < to; ++x) {
    const uint32_t sp = s[x];
    uint32_t sa = sp >> 24, sr = (sp >> 16) & 255, sg = (sp >> 8) & 255, sb = sp & 255;
    if (colour) {
      sr = sr * m.r / 255;
      sg = sg * m.g / 255;
      sb = sb * m.b / 255;
    }
    if (fade) sa = sa * m.a / 255;
    if (sa < 255) {
      sr = sr * sa / 255;
      sg = sg * sa / 255;
      sb = sb * sa / 255;
    }
    const uint32_t dp = d[x], inv = 255 - sa;
    const uint32_t dr = sr + inv * ((dp >> 16) & 255) / 255, dg = sg + inv * ((dp >> 8) & 255) / 255,
                   db = sb + inv * (dp & 255) / 255, da = sa + inv * (dp >> 24) / 255;
    d[x] = da << 24 | dr << 16 | dg << 8 | db;
  }
}

// Columns [v0, v1) of a row: its opaque run copied, the rest blended.
void SdlRenderer::LaySpan(const uint32_t* s, uint32_t* d, int v0, int v1, const std::pair<int32_t, int32_t>& run) {
  const int r0 = std::clamp(int(run.first), v0, v1), r1 = std::clamp(int(run.second), r0, v1);
  BlendSpan(s, d, v0, r0);
  if (r1 > r0) std::memcpy(d + r0, s + r0, size_t(r1 - r0) * 4);
  BlendSpan(s, d, r1, v1);
}

void SdlRenderer::BlendSpan(const uint32_t* s, uint32_t* d, int from, int to) {
  int x = from;
#if defined(__SSE2__)
  // Four pixels at a time, the same sums on 16-bit lanes: each channel s*a/256 + d*(255-a)/256
  // (down), alpha's own weight 255; a pixel of alpha 255 is copied, one of alpha 0 left.
  // A byte unpacked above a zero byte is v * 256: the high half of its product with a weight
  // is v * w / 256, rounded down.
  const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi32(255), k255 = _mm_set1_epi16(255);
  const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  auto half = [&](__m128i sv, __m128i dv, __m128i a) {
    const __m128i ws = _mm_or_si128(a, alphaLane), wd = _mm_sub_epi16(k255, a);
    return _mm_add_epi16(_mm_mulhi_epu16(sv, ws), _mm_mulhi_epu16(dv, wd));
  };
  // `keep`: lanes already laid (the last step of a span that is not a whole number of steps
  // reaches back over them) stay as they are.
  auto step = [&](const uint32_t* from4, uint32_t* to4, __m128i keep) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from4));
    const __m128i a = _mm_srli_epi32(sp, 24);
    const __m128i none = _mm_or_si128(_mm_cmpeq_epi32(a, zero), keep),
                  whole = _mm_andnot_si128(keep, _mm_cmpeq_epi32(a, all));
    const int noneBits = _mm_movemask_epi8(none), wholeBits = _mm_movemask_epi8(whole);
    if (noneBits == 0xffff) return;
    __m128i* dx = reinterpret_cast<__m128i*>(to4);
    if (wholeBits == 0xffff) {
      _mm_storeu_si128(dx, sp);
      return;
    }
    const __m128i dp = _mm_loadu_si128(dx);
    // Each pixel's alpha in its four 16-bit lanes.
    const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    __m128i out =
        _mm_packus_epi16(half(_mm_unpacklo_epi8(zero, sp), _mm_unpacklo_epi8(zero, dp), _mm_unpacklo_epi32(a2, a2)),
                         half(_mm_unpackhi_epi8(zero, sp), _mm_unpackhi_epi8(zero, dp), _mm_unpackhi_epi32(a2, a2)));
    if (wholeBits) out = _mm_or_si128(_mm_and_si128(whole, sp), _mm_andnot_si128(whole, out));
    if (noneBits) out = _mm_or_si128(_mm_and_si128(none, dp), _mm_andnot_si128(none, out));
    _mm_storeu_si128(dx, out);
  };
  if (to - from >= 4) {
    const uint32_t* sx = s + from;
    uint32_t* dx = d + from;
    uint32_t* const end = d + to;
    for (; end - dx >= 4; sx += 4, dx += 4) step(sx, dx, zero);
    if (dx < end) {
      // The last one to three pixels: the four ending at `to`, those before them kept.
      const int back = 4 - static_cast<int>(end - dx);
      const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
      step(s + to - 4, end - 4, _mm_cmplt_epi32(lanes, _mm_set1_epi32(back)));
    }
    return;
  }
#endif
  for (; x < to; ++x) {
    const uint32_t sp = s[x], a = sp >> 24;
    if (a == 0) continue;
    if (a == 255) {
      d[x] = sp;
      continue;
    }
    // Red and blue side by side (each product stays below its neighbour), green, then alpha.
    const uint32_t inv = 255 - a, dp = d[x];
    const uint32_t rb = ((((sp & 0xff00ffu) * a) >> 8) & 0xff00ffu) + ((((dp & 0xff00ffu) * inv) >> 8) & 0xff00ffu);
    const uint32_t g = ((((sp >> 8) & 0xffu) * a) >> 8) + ((((dp >> 8) & 0xffu) * inv) >> 8);
    const uint32_t da = ((a * 255u) >> 8) + (((dp >> 24) * inv) >> 8);
    d[x] = (da << 24) | rb | (g << 8);
  }
}

}  // namespace engine::render_detail
