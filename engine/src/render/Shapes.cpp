// Sections:
//   pixels - spans, coverage and four-channel blending
//   prepared sources - scratch room and sources made ready for stamping
//   resampling - weighing source lines into a stamp's box
//   white layers - stamping white sources in one tint as a layer
//   shapes - distance fields, halos, styled rects and nine-slices
//   stamps - stamping pictures onto a texture

#include "engine/render/Shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
// --- pixels --------------------------------------------------------------------------------------

namespace {

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

struct Span {
  int32_t x0, y0, x1, y1;
};
Span SpanOf(const Texture2D& t, Rect a) {
  if (a.width <= 0 || a.height <= 0) return {0, 0, t.width(), t.height()};
  return {std::max(0, static_cast<int32_t>(std::floor(a.x))), std::max(0, static_cast<int32_t>(std::floor(a.y))),
          std::min(t.width(), static_cast<int32_t>(std::ceil(a.x + a.width))),
          std::min(t.height(), static_cast<int32_t>(std::ceil(a.y + a.height)))};
}

// Coverage of a pixel whose centre lies `d` from the edge (negative inside): one pixel of ramp.
float Cover(float d) {
  return Clamp01(0.5f - d);
}

// A footprint's taps are two or three: a loop set up for many would cost more than it saves.
#if defined(__clang__)
#define FEW_TAPS _Pragma("clang loop vectorize(disable) interleave(disable) unroll(disable)")
#else
#define FEW_TAPS
#endif

// Four channels in one register: the stamps' sums are done for all of them at once.
typedef float F4 __attribute__((vector_size(16)));

const std::array<float, 256>& ByteFloats() {
  static const auto t = [] {
    std::array<float, 256> v{};
    for (int i = 0; i < 256; ++i) v[size_t(i)] = i / 255.0f;
    return v;
  }();
  return t;
}

// Rounds a value in [0, 255] to the nearest whole number, halves up.
[[maybe_unused]] inline uint8_t RoundByte(float v) {
  return static_cast<uint8_t>(static_cast<int32_t>(v + 0.5f));
}

// Src-over of the colour `c` (lanes r, g, b) at alpha `a` (in (0, 1]) onto the pixel at `p`.
__attribute__((always_inline)) inline void BlendPixel(uint8_t* p, F4 c, float a) {
#if defined(__SSE2__)
  // All four channels in one register, read and written as one word.
  uint32_t word;
  std::memcpy(&word, p, 4);
  F4 out;
  if ((word >> 24) == 0) {
    // Onto a see-through pixel the colour is the source's own: no mixing to do.
    out = c;
    out[3] = a;
  } else {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(word)), zero), zero);
    const F4 d = F4(_mm_cvtepi32_ps(wide)) / 255.0f;
    const float keep = d[3] * (1 - a);
    const float oa = a + keep;
    out = (c * a + d * keep) * (1 / oa);
    out[3] = oa;
  }
  const __m128 unit = _mm_min_ps(_mm_max_ps(__m128(out), _mm_setzero_ps()), _mm_set1_ps(1.0f));
  __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(unit, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
  bytes = _mm_packs_epi32(bytes, bytes);
  bytes = _mm_packus_epi16(bytes, bytes);
  word = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(p, &word, 4);
#else
  if (p[3] == 0) {
    p[0] = RoundByte(Clamp01(c[0]) * 255);
    p[1] = RoundByte(Clamp01(c[1]) * 255);
    p[2] = RoundByte(Clamp01(c[2]) * 255);
    p[3] = RoundByte(a * 255);
    return;
  }
  const auto& kByte = ByteFloats();
  float keep = kByte[p[3]] * (1 - a);
  float oa = a + keep;
  float inv = 1 / oa;
  p[0] = RoundByte(Clamp01((c[0] * a + kByte[p[0]] * keep) * inv) * 255);
  p[1] = RoundByte(Clamp01((c[1] * a + kByte[p[1]] * keep) * inv) * 255);
  p[2] = RoundByte(Clamp01((c[2] * a + kByte[p[2]] * keep) * inv) * 255);
  p[3] = RoundByte(oa * 255);
#endif
}

// --- prepared sources ----------------------------------------------------------------------------

// Room for values every one of which is written before it is read: growing it writes nothing.
template <class T>
class Room {
 public:
  void resize(size_t n) {
    if (n > cap_) {
      data_ = std::make_unique_for_overwrite<T[]>(n);
      cap_ = n;
    }
    size_ = n;
  }
  void clear() { size_ = 0; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t capacity() const { return cap_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<T[]> data_;
  size_t size_ = 0, cap_ = 0;
};

// Bytes of prepared sources (and of a stamp's resampled rows) kept between stamps.
constexpr size_t kKeptBytes = size_t(4) << 20;

// A source made ready for stamping: premultiplied colour, or alpha alone when every pixel that
// shows is white (rendered letters): a stamp of such a source is its tint, a quarter of the sums.
struct Prepared {
  uint64_t id = 0;
  uint32_t version = 0;
  const uint8_t* pixels = nullptr;
  size_t size = 0;
  int32_t w = 0, h = 0;
  bool white = false;
  Room<F4> pre;
  std::vector<float> alpha;
  std::vector<float> alphaDown;       // alpha a column at a time, made when first asked for
  std::vector<int32_t> rowAnyBefore;  // source rows above each that have a pixel not see-through

  void Make(const Texture2D& src) {
    const int32_t sw = src.width(), sh = src.height();
    id = src.id();
    version = src.version();
    pixels = src.pixels().data();
    size = size_t(sw) * size_t(sh);
    w = sw;
    h = sh;
    rowAnyBefore.assign(size_t(sh) + 1, 0);
    alphaDown.clear();
    white = true;
    for (size_t i = 0; i < size && white; ++i) {
      const uint8_t* p = pixels + i * 4;
      white = p[3] == 0 || (p[0] & p[1] & p[2]) == 255;
    }
    const auto& kByte = ByteFloats();
    const uint8_t* p = pixels;
    size_t i = 0;
    if (white) {
      pre.clear();
      alpha.resize(size);
      for (int32_t v = 0; v < sh; ++v) {
        uint8_t any = 0;
        for (int32_t u = 0; u < sw; ++u, p += 4, ++i) {
          alpha[i] = kByte[p[3]];
          any |= p[3];
        }
        rowAnyBefore[size_t(v) + 1] = rowAnyBefore[size_t(v)] + (any ? 1 : 0);
      }
      return;
    }
    alpha.clear();
    pre.resize(size);
    for (int32_t v = 0; v < sh; ++v) {
      uint8_t any = 0;
      for (int32_t u = 0; u < sw; ++u, p += 4, ++i) {
        any |= p[3];
#if defined(__SSE2__)
        uint32_t word;
        std::memcpy(&word, p, 4);
        const __m128i zero = _mm_setzero_si128();
        const F4 c = F4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(
                         _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(word)), zero), zero))) /
                     255.0f;
        F4 q = c * c[3];
        q[3] = c[3];
        pre[i] = q;
#else
        float a = kByte[p[3]];
        pre[i] = F4{kByte[p[0]] * a, kByte[p[1]] * a, kByte[p[2]] * a, a};
#endif
      }
      rowAnyBefore[size_t(v) + 1] = rowAnyBefore[size_t(v)] + (any ? 1 : 0);
    }
  }
  bool AnyRow(int32_t v0, int32_t v1) const { return rowAnyBefore[size_t(v1)] > rowAnyBefore[size_t(v0)]; }
  size_t Bytes() const {
    return pre.capacity() * sizeof(F4) + (alpha.capacity() + alphaDown.capacity()) * sizeof(float) +
           rowAnyBefore.capacity() * sizeof(int32_t);
  }
  void Release() { *this = Prepared{}; }
  const float* AlphaDown(int32_t sw, int32_t sh) {
    if (alphaDown.size() != alpha.size()) {
      alphaDown.resize(alpha.size());
      for (int32_t v = 0; v < sh; ++v)
        for (int32_t u = 0; u < sw; ++u)
          alphaDown[size_t(u) * size_t(sh) + size_t(v)] = alpha[size_t(v) * size_t(sw) + size_t(u)];
    }
    return alphaDown.data();
  }
};

// Per destination column (or row) of a stamp: the source pixels it reads and their weights.
struct StampScratch {
  struct Line {
    bool reads = false;
    int32_t i0 = 0, i1 = 0;  // source pixels [i0, i1) when shrinking; the two neighbours (clamped) when growing
    int32_t w0 = 0;          // first weight in colWeight / rowWeight
    float span = 0;          // the footprint's length in source pixels
    float t = 0;             // growing: the fraction towards i1
    float edge = 0;          // how much of the pixel the box covers
  };
  std::vector<Line> cols, rows;
  std::vector<float> colWeight, rowWeight;
  // A coloured stamp's source rows resampled across its destination columns, kept for the next
  // stamp of the same source at the same columns (a shadow, then the picture over it).
  struct AcrossKey {
    uint64_t id = 0;
    uint32_t version = 0;
    const uint8_t* pixels = nullptr;
    float x = 0, w = 0, h = 0;
    int32_t x0 = 0, x1 = 0;
    bool operator==(const AcrossKey&) const = default;
  };
  AcrossKey acrossKey;
  Room<F4> across4;
  std::vector<F4> sum4;
  std::vector<float> edge4;
  // A layer of white stamps: what it lets through per pixel, the stamps in their order, and for
  // the stamps sharing a source and a column span, each source row resampled across once.
  std::vector<float> through, down, across, sum, edgeX;
  std::vector<uint32_t> order;

  // The sources made ready last: stamped again (an outline stamps each letter a dozen times,
  // a word's letters take turns), they are not made again.
  std::array<Prepared, 8> sources;
  size_t nextSource = 0;
  Prepared* cur = nullptr;

  // A picture painted into is made ready again when next stamped from, whatever its version says.
  void Forget(const Texture2D& dst) {
    for (Prepared& p : sources)
      if (p.id == dst.id()) p.id = 0;
    if (acrossKey.id == dst.id()) acrossKey = AcrossKey{};
  }

  void Source(const Texture2D& src) {
    const size_t n = size_t(src.width()) * size_t(src.height());
    const uint8_t* pixels = src.pixels().data();
    for (Prepared& p : sources)
      if (p.id == src.id() && p.version == src.version() && p.pixels == pixels && p.size == n) {
        cur = &p;
        return;
      }
    Prepared& p = sources[nextSource];
    nextSource = (nextSource + 1) % sources.size();
    p.Make(src);
    cur = &p;
    // What is kept for later stamps stays small: over the budget, the sources made longest ago
    // are let go.
    size_t bytes = 0;
    for (const Prepared& q : sources) bytes += q.Bytes();
    for (size_t i = 0; i < sources.size() && bytes > kKeptBytes; ++i) {
      Prepared& q = sources[(nextSource + i) % sources.size()];
      if (&q == cur) continue;
      bytes -= q.Bytes();
      q.Release();
    }
  }
  // Lets go of a coloured stamp's rows kept for the next stamp when they are large.
  void TrimAcross() {
    if (across4.capacity() * sizeof(F4) <= kKeptBytes) return;
    across4 = Room<F4>();
    acrossKey = AcrossKey{};
  }

  // The rows of the last few stamps of layers: an outline's stamps take a handful of heights.
  struct RowsMemo {
    int32_t d0 = 0, d1 = -1, n = 0;
    float pos = 0, size = 0, scale = 0;
    bool shrink = false;
    std::vector<Line> rows;
    std::vector<float> weights;
  };
  std::array<RowsMemo, 8> rowsMemo;
  size_t nextRows = 0;
  const RowsMemo& RowsOf(int32_t d0, int32_t d1, float pos, float size, float scale, int32_t n, bool shrink) {
    for (const RowsMemo& m : rowsMemo)
      if (m.d0 == d0 && m.d1 == d1 && m.pos == pos && m.size == size && m.scale == scale && m.n == n &&
          m.shrink == shrink)
        return m;
    RowsMemo& m = rowsMemo[nextRows];
    nextRows = (nextRows + 1) % rowsMemo.size();
    Axis(rows, d0, d1, pos, size, scale, n, shrink);
    m.rows = rows;
    m.weights = rowWeight;
    m.d0 = d0;
    m.d1 = d1;
    m.n = n;
    m.pos = pos;
    m.size = size;
    m.scale = scale;
    m.shrink = shrink;
    return m;
  }

  // Destination pixels [d0, d1) of a box at `pos` of `size` over `n` source pixels, `scale` of them a pixel.
  void Axis(std::vector<Line>& out, int32_t d0, int32_t d1, float pos, float size, float scale, int32_t n,
            bool shrink) {
    std::vector<float>& weights = &out == &cols ? colWeight : rowWeight;
    out.resize(size_t(d1 - d0));
    weights.clear();
    for (int32_t d = d0; d < d1; ++d) {
      Line& l = out[size_t(d - d0)];
      float lo = (d - pos) * scale, hi = (d + 1 - pos) * scale;
      l.span = hi - lo;
      float c = std::min<float>(d + 1, pos + size) - std::max<float>(d, pos);
      l.edge = Clamp01(c);
      if (shrink) {
        l.i0 = static_cast<int32_t>(std::floor(std::max(0.0f, lo)));
        l.i1 = static_cast<int32_t>(std::ceil(std::min<float>(n, hi)));
        l.w0 = static_cast<int32_t>(weights.size());
        for (int32_t i = l.i0; i < l.i1; ++i)
          weights.push_back(std::max(0.0f, std::min<float>(i + 1, hi) - std::max<float>(i, lo)));
        l.reads = l.i1 > l.i0;
      } else {
        float f = (lo + hi) / 2 - 0.5f;
        l.reads = !(f < -0.5f || f > n - 0.5f);
        int32_t i = static_cast<int32_t>(std::floor(f));
        l.t = f - i;
        l.i0 = std::clamp(i, 0, n - 1);
        l.i1 = std::clamp(i + 1, 0, n - 1);
      }
    }
  }
};

thread_local StampScratch scratch;

}  // namespace

void ShapePainter::ReleaseScratch() {
  scratch = StampScratch{};
}

// --- resampling ----------------------------------------------------------------------------------

namespace {

// One output line of a resampling pass: source lines `base + i * stride` of `n` values each,
// weighed by `l` (its footprint's weights when shrinking, its two neighbours when growing).
template <class T>
void WeighLines(T* out, const T* base, size_t stride, int32_t n, const StampScratch::Line& l, const float* weights,
                bool shrink) {
  if (shrink) {
    const float* w = weights + l.w0;
    const T* first = base + size_t(l.i0) * stride;
    const float w0 = w[0];
    for (int32_t c = 0; c < n; ++c) out[c] = first[c] * w0;
    for (int32_t i = l.i0 + 1; i < l.i1; ++i) {
      const T* line = base + size_t(i) * stride;
      const float wi = w[i - l.i0];
      for (int32_t c = 0; c < n; ++c) out[c] += line[c] * wi;
    }
    const float span = l.span;
    for (int32_t c = 0; c < n; ++c) out[c] /= span;
  } else {
    const T* a = base + size_t(l.i0) * stride;
    const T* b = base + size_t(l.i1) * stride;
    const float ta = 1 - l.t, tb = l.t;
    for (int32_t c = 0; c < n; ++c) out[c] = a[c] * ta + b[c] * tb;
  }
}

// Resamples the source made ready last into the box (x, y, w, h) of a `dw` x `dh` picture:
// area-averaged when shrinking, bilinear when growing, each source row across the destination's
// columns first (kept for the next stamp at the same columns), then down its rows. Calls
// `emit(dy, dx0, n, values, edgeX, edgeY)` for each destination row: `values` the premultiplied
// colours of its `n` pixels from `dx0`, `edgeX[i] * edgeY` how much of each the box covers.
template <class Emit>
void Resample(StampScratch& k, int32_t dw, int32_t dh, float x, float y, float w, float h, Emit&& emit) {
  const Prepared& src = *k.cur;
  const int32_t sw = src.w, sh = src.h;
  if (sw <= 0 || sh <= 0) return;
  const float sx = sw / w, sy = sh / h;
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(x))),
                y0 = std::max(0, static_cast<int32_t>(std::floor(y)));
  const int32_t x1 = std::min(dw, static_cast<int32_t>(std::ceil(x + w)));
  const int32_t y1 = std::min(dh, static_cast<int32_t>(std::ceil(y + h)));
  if (x1 <= x0 || y1 <= y0) return;
  const bool shrink = sx > 1 || sy > 1;
  const int32_t cw = x1 - x0;
  const StampScratch::AcrossKey key{src.id, src.version, src.pixels, x, w, h, x0, x1};
  if (!(k.acrossKey == key)) {
    k.acrossKey = StampScratch::AcrossKey{};
    k.Axis(k.cols, x0, x1, x, w, sx, sw, shrink);
    k.edge4.resize(size_t(cw));
    for (int32_t c = 0; c < cw; ++c) k.edge4[size_t(c)] = k.cols[size_t(c)].reads ? k.cols[size_t(c)].edge : 0;
    k.across4.resize(size_t(sh) * size_t(cw));
    const F4* pre = src.pre.data();
    const float* colWeight = k.colWeight.data();
    for (int32_t v = 0; v < sh; ++v) {
      F4* out = k.across4.data() + size_t(v) * size_t(cw);
      if (!src.AnyRow(v, v + 1)) {
        std::fill(out, out + cw, F4{0, 0, 0, 0});
        continue;
      }
      const F4* line = pre + size_t(v) * size_t(sw);
      for (int32_t c = 0; c < cw; ++c) {
        const StampScratch::Line& l = k.cols[size_t(c)];
        if (!l.reads) {
          out[c] = F4{0, 0, 0, 0};
        } else if (shrink) {
          const float* wx = colWeight + l.w0;
          F4 acc = line[l.i0] * wx[0];
          FEW_TAPS for (int32_t u = l.i0 + 1; u < l.i1; ++u) acc += line[u] * wx[u - l.i0];
          out[c] = acc / l.span;
        } else {
          out[c] = line[l.i0] * (1 - l.t) + line[l.i1] * l.t;
        }
      }
    }
    k.acrossKey = key;
  }
  k.Axis(k.rows, y0, y1, y, h, sy, sh, shrink);
  k.sum4.resize(size_t(cw));
  F4* acc = k.sum4.data();
  const F4* across = k.across4.data();
  const float* edgeX = k.edge4.data();
  for (int32_t dy = y0; dy < y1; ++dy) {
    const StampScratch::Line& ry = k.rows[size_t(dy - y0)];
    if (!ry.reads) continue;
    // Only see-through source rows under it: nothing to add.
    if (!src.AnyRow(ry.i0, shrink ? ry.i1 : ry.i1 + 1)) continue;
    WeighLines(acc, across, size_t(cw), cw, ry, k.rowWeight.data(), shrink);
    emit(dy, x0, cw, acc, edgeX, ry.edge);
  }
}

// One coloured stamp's pixel: premultiplied `acc`, tinted, covering `edge` of the pixel at `p`.
inline bool StampPixel(uint8_t* p, F4 acc, F4 tint, float tintAlpha, float edge) {
  const float ca = acc[3];
  if (ca <= 0.0005f) return false;
  const float a = Clamp01(std::min(1.0f, ca) * tintAlpha * edge);
  if (a <= 0) return false;
  BlendPixel(p, acc * (1 / ca) * tint, a);
  return true;
}

#if defined(__SSE2__)
// Four pixels of a row at once, channel by channel, the same sums as StampPixel; false (and
// nothing read or written) when none of the four gets anything.
inline bool StampFour(uint8_t* (*at)(void*), void* ctx, const F4* acc, F4 tint, float tintAlpha, const float* edgeX,
                      float edgeY) {
  __m128 r = __m128(acc[0]), g = __m128(acc[1]), b = __m128(acc[2]), ca = __m128(acc[3]);
  _MM_TRANSPOSE4_PS(r, g, b, ca);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 edge = _mm_mul_ps(_mm_loadu_ps(edgeX), _mm_set1_ps(edgeY));
  const __m128 a =
      _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_mul_ps(_mm_min_ps(ca, one), _mm_set1_ps(tintAlpha)), edge), zero), one);
  const __m128 live = _mm_and_ps(_mm_cmpgt_ps(ca, _mm_set1_ps(0.0005f)), _mm_cmpgt_ps(a, zero));
  if (_mm_movemask_ps(live) == 0) return false;
  uint8_t* p = at(ctx);
  const __m128 inv = _mm_div_ps(one, _mm_max_ps(ca, _mm_set1_ps(0.0005f)));
  const __m128 cr = _mm_mul_ps(_mm_mul_ps(r, inv), _mm_set1_ps(tint[0]));
  const __m128 cg = _mm_mul_ps(_mm_mul_ps(g, inv), _mm_set1_ps(tint[1]));
  const __m128 cb = _mm_mul_ps(_mm_mul_ps(b, inv), _mm_set1_ps(tint[2]));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m128 k255 = _mm_set1_ps(255.0f);
  const __m128 dr = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(d, low)), k255);
  const __m128 dg = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(d, 8), low)), k255);
  const __m128 db = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(d, 16), low)), k255);
  const __m128i da8 = _mm_srli_epi32(d, 24);
  const __m128 da = _mm_div_ps(_mm_cvtepi32_ps(da8), k255);
  const __m128 keep = _mm_mul_ps(da, _mm_sub_ps(one, a));
  const __m128 oa = _mm_add_ps(a, keep);
  const __m128 io = _mm_div_ps(one, oa);
  // Onto a see-through pixel the colour is the source's own.
  const __m128 clear = _mm_castsi128_ps(_mm_cmpeq_epi32(da8, _mm_setzero_si128()));
  auto pick = [](__m128 m, __m128 x, __m128 y) { return _mm_or_ps(_mm_and_ps(m, x), _mm_andnot_ps(m, y)); };
  auto mix = [&](__m128 c, __m128 dc) { return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(c, a), _mm_mul_ps(dc, keep)), io); };
  auto byte = [&](__m128 v) {
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(v, zero), one), k255), _mm_set1_ps(0.5f)));
  };
  const __m128i outR = byte(pick(clear, cr, mix(cr, dr)));
  const __m128i outG = byte(pick(clear, cg, mix(cg, dg)));
  const __m128i outB = byte(pick(clear, cb, mix(cb, db)));
  const __m128i outA = byte(pick(clear, a, oa));
  const __m128i packed = _mm_or_si128(_mm_or_si128(outR, _mm_slli_epi32(outG, 8)),
                                      _mm_or_si128(_mm_slli_epi32(outB, 16), _mm_slli_epi32(outA, 24)));
  const __m128i keepMask = _mm_castps_si128(live);
  const __m128i out = _mm_or_si128(_mm_and_si128(keepMask, packed), _mm_andnot_si128(keepMask, d));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
  return true;
}
#endif

// --- white layers --------------------------------------------------------------------------------

// A box that can be stamped: finite, with a size (a box at no place sorts nowhere).
bool Valid(const ShapePainter::StampPlace& p) {
  return p.src && p.src->width() > 0 && p.src->height() > 0 && p.w > 0 && p.h > 0 && std::isfinite(p.x) &&
         std::isfinite(p.y) && std::isfinite(p.w) && std::isfinite(p.h);
}

// `cols` (n columns of `h` values each) turned into `h` rows of n values.
void TurnToRows(const float* cols, int32_t h, int32_t n, float* rows) {
  int32_t v = 0;
#if defined(__SSE2__)
  // Four by four blocks through registers.
  for (; v + 4 <= h; v += 4) {
    int32_t c = 0;
    for (; c + 4 <= n; c += 4) {
      __m128 a = _mm_loadu_ps(cols + size_t(c) * size_t(h) + size_t(v));
      __m128 b = _mm_loadu_ps(cols + size_t(c + 1) * size_t(h) + size_t(v));
      __m128 d = _mm_loadu_ps(cols + size_t(c + 2) * size_t(h) + size_t(v));
      __m128 e = _mm_loadu_ps(cols + size_t(c + 3) * size_t(h) + size_t(v));
      _MM_TRANSPOSE4_PS(a, b, d, e);
      _mm_storeu_ps(rows + size_t(v) * size_t(n) + size_t(c), a);
      _mm_storeu_ps(rows + size_t(v + 1) * size_t(n) + size_t(c), b);
      _mm_storeu_ps(rows + size_t(v + 2) * size_t(n) + size_t(c), d);
      _mm_storeu_ps(rows + size_t(v + 3) * size_t(n) + size_t(c), e);
    }
    for (; c < n; ++c)
      for (int32_t i = 0; i < 4; ++i)
        rows[size_t(v + i) * size_t(n) + size_t(c)] = cols[size_t(c) * size_t(h) + size_t(v + i)];
  }
#endif
  for (; v < h; ++v)
    for (int32_t c = 0; c < n; ++c) rows[size_t(v) * size_t(n) + size_t(c)] = cols[size_t(c) * size_t(h) + size_t(v)];
}

// Multiplies into `through` (a box of the destination at (bx, by), `bw` wide) what each stamp of
// a white source lets through. Stamps sharing a source, a size and a column (an outline's stamps
// above and below each other) share the pass across the source's rows; the pass down the rows
// is a plain loop over the row.
void GatherWhite(StampScratch& k, int32_t dw, int32_t dh, const ShapePainter::StampPlace* places, size_t n, Color tint,
                 float* through, int32_t bx, int32_t by, int32_t bw) {
  using Place = ShapePainter::StampPlace;
  k.order.clear();
  for (size_t i = 0; i < n; ++i)
    if (Valid(places[i])) k.order.push_back(static_cast<uint32_t>(i));
  auto sameColumn = [&](const Place& a, const Place& b) {
    return a.src == b.src && a.w == b.w && a.h == b.h && a.x == b.x;
  };
  std::sort(k.order.begin(), k.order.end(), [&](uint32_t i, uint32_t j) {
    const Place &a = places[i], &b = places[j];
    if (a.src != b.src) return std::less<const Texture2D*>()(a.src, b.src);
    if (a.w != b.w) return a.w < b.w;
    if (a.h != b.h) return a.h < b.h;
    if (a.x != b.x) return a.x < b.x;
    return i < j;
  });
  for (size_t g = 0; g < k.order.size();) {
    const Place& first = places[k.order[g]];
    size_t end = g + 1;
    while (end < k.order.size() && sameColumn(places[k.order[end]], first)) ++end;
    const Texture2D& src = *first.src;
    k.Source(src);
    const int32_t sw = src.width(), sh = src.height();
    const float sx = sw / first.w, sy = sh / first.h;
    const bool shrink = sx > 1 || sy > 1;
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(first.x)));
    const int32_t x1 = std::min(dw, static_cast<int32_t>(std::ceil(first.x + first.w)));
    if (x1 <= x0) {
      g = end;
      continue;
    }
    const int32_t cw = x1 - x0;
    k.Axis(k.cols, x0, x1, first.x, first.w, sx, sw, shrink);
    k.edgeX.resize(size_t(cw));
    for (int32_t c = 0; c < cw; ++c) k.edgeX[size_t(c)] = k.cols[size_t(c)].reads ? k.cols[size_t(c)].edge : 0;
    // Each source row resampled across the destination columns, a column at a time down the
    // source's columns (so the sums run over whole columns), then turned to rows.
    const float* down = k.cur->AlphaDown(sw, sh);
    k.down.resize(size_t(sh) * size_t(cw));
    const float* colWeight = k.colWeight.data();
    for (int32_t c = 0; c < cw; ++c) {
      float* out = k.down.data() + size_t(c) * size_t(sh);
      const StampScratch::Line& l = k.cols[size_t(c)];
      if (!l.reads)
        std::fill(out, out + sh, 0.0f);
      else
        WeighLines(out, down, size_t(sh), sh, l, colWeight, shrink);
    }
    k.across.resize(size_t(sh) * size_t(cw));
    TurnToRows(k.down.data(), sh, cw, k.across.data());
    // Then down the rows, for each stamp of the group.
    k.sum.resize(size_t(cw));
    float* acc = k.sum.data();
    const float* edgeX = k.edgeX.data();
    const float ta = tint.a;
    for (size_t j = g; j < end; ++j) {
      const Place& p = places[k.order[j]];
      const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(p.y)));
      const int32_t y1 = std::min(dh, static_cast<int32_t>(std::ceil(p.y + p.h)));
      if (y1 <= y0) continue;
      const StampScratch::RowsMemo& rows = k.RowsOf(y0, y1, p.y, p.h, sy, sh, shrink);
      for (int32_t dy = y0; dy < y1; ++dy) {
        const StampScratch::Line& ry = rows.rows[size_t(dy - y0)];
        if (!ry.reads) continue;
        if (shrink) {
          if (!k.cur->AnyRow(ry.i0, ry.i1)) continue;
          const float* wy = rows.weights.data() + ry.w0;
          const float* h0 = k.across.data() + size_t(ry.i0) * size_t(cw);
          const float w0 = wy[0];
          if (ry.i1 - ry.i0 == 2) {
            // Two rows under the pixel, the usual case: one pass.
            const float* h1 = h0 + cw;
            const float w1 = wy[1];
            for (int32_t c = 0; c < cw; ++c) acc[c] = h0[c] * w0 + h1[c] * w1;
          } else {
            for (int32_t c = 0; c < cw; ++c) acc[c] = h0[c] * w0;
            for (int32_t v = ry.i0 + 1; v < ry.i1; ++v) {
              const float* hv = k.across.data() + size_t(v) * size_t(cw);
              const float wv = wy[v - ry.i0];
              for (int32_t c = 0; c < cw; ++c) acc[c] += hv[c] * wv;
            }
          }
          const float span = ry.span;
          float* t = through + size_t(dy - by) * size_t(bw) + size_t(x0 - bx);
          const float ey = ry.edge;
          for (int32_t c = 0; c < cw; ++c) {
            const float v = acc[c] / span;
            const float m = Clamp01(std::min(1.0f, v) * ta * (edgeX[c] * ey));
            t[c] *= v > 0.0005f ? 1 - m : 1.0f;
          }
          continue;
        } else {
          if (!k.cur->AnyRow(ry.i0, ry.i1 + 1)) continue;
          const float* ha = k.across.data() + size_t(ry.i0) * size_t(cw);
          const float* hb = k.across.data() + size_t(ry.i1) * size_t(cw);
          const float tb = ry.t, tA = 1 - ry.t;
          for (int32_t c = 0; c < cw; ++c) acc[c] = ha[c] * tA + hb[c] * tb;
        }
        float* t = through + size_t(dy - by) * size_t(bw) + size_t(x0 - bx);
        const float ey = ry.edge;
        for (int32_t c = 0; c < cw; ++c) {
          const float v = acc[c];
          const float m = Clamp01(std::min(1.0f, v) * ta * (edgeX[c] * ey));
          t[c] *= v > 0.0005f ? 1 - m : 1.0f;
        }
      }
    }
    g = end;
  }
}

// Stamps `places` of white sources in `tint` as one layer; false (nothing drawn) when a source
// is not white.
bool WhiteLayer(Texture2D& dst, const ShapePainter::StampPlace* places, size_t n, Color tint) {
  StampScratch& k = scratch;
  k.Forget(dst);
  int32_t x0 = dst.width(), y0 = dst.height(), x1 = 0, y1 = 0;
  const Texture2D* last = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const ShapePainter::StampPlace& p = places[i];
    if (!Valid(p)) continue;
    if (p.src != last) {
      k.Source(*p.src);
      if (!k.cur->white) return false;
      last = p.src;
    }
    x0 = std::min(x0, std::max(0, static_cast<int32_t>(std::floor(p.x))));
    y0 = std::min(y0, std::max(0, static_cast<int32_t>(std::floor(p.y))));
    x1 = std::max(x1, std::min(dst.width(), static_cast<int32_t>(std::ceil(p.x + p.w))));
    y1 = std::max(y1, std::min(dst.height(), static_cast<int32_t>(std::ceil(p.y + p.h))));
  }
  if (x1 <= x0 || y1 <= y0) return true;
  const int32_t bw = x1 - x0;
  k.through.assign(size_t(bw) * size_t(y1 - y0), 1.0f);
  GatherWhite(k, dst.width(), dst.height(), places, n, tint, k.through.data(), x0, y0, bw);
  uint8_t* px = dst.pixels().data();
  const F4 ink{tint.r, tint.g, tint.b, 0};
  for (int32_t dy = y0; dy < y1; ++dy) {
    const float* t = k.through.data() + size_t(dy - y0) * size_t(bw);
    uint8_t* p = px + (size_t(dy) * size_t(dst.width()) + size_t(x0)) * 4;
    for (int32_t i = 0; i < bw; ++i, p += 4) {
      const float a = 1 - t[i];
      if (a > 0) BlendPixel(p, ink, a);
    }
  }
  return true;
}

}  // namespace

// --- shapes --------------------------------------------------------------------------------------

Color ShapePainter::Mix(Color a, Color b, float t) {
  return Color::Lerp(a, b, t);
}

void ShapePainter::Blend(Texture2D& tex, int32_t x, int32_t y, Color c, float cover) {
  if (x < 0 || y < 0 || x >= tex.width() || y >= tex.height()) return;
  float a = Clamp01(c.a * cover);
  if (a <= 0) return;
  BlendPixel(tex.pixels().data() + (size_t(y) * tex.width() + x) * 4, F4{c.r, c.g, c.b, 0}, a);
}

namespace {

// Runs `each(x, y, px, py, deep)` over the pixels of `sp` a block at a time. A signed distance
// changes no faster than the point moves, so from the distance at a block's centre and the
// block's half diagonal: a block `far` or more outside is left out, and in a block `near` or
// deeper inside every pixel is `deep` (its distance is not asked for).
template <class Each>
void ByBlocks(const Span& sp, const ShapePainter::Sdf& sdf, float far, float near, Each&& each) {
  constexpr int32_t kBlock = 8;
  for (int32_t by = sp.y0; by < sp.y1; by += kBlock)
    for (int32_t bx = sp.x0; bx < sp.x1; bx += kBlock) {
      const int32_t x1 = std::min(sp.x1, bx + kBlock), y1 = std::min(sp.y1, by + kBlock);
      // From the block's centre to its farthest pixel centre.
      const float hx = (x1 - bx - 1) * 0.5f, hy = (y1 - by - 1) * 0.5f;
      const float reach = std::sqrt(hx * hx + hy * hy);
      const float d = sdf(bx + 0.5f + hx, by + 0.5f + hy);
      if (d - reach >= far) continue;
      const bool deep = d + reach <= near;
      for (int32_t y = by; y < y1; ++y)
        for (int32_t x = bx; x < x1; ++x) each(x, y, x + 0.5f, y + 0.5f, deep);
    }
}

}  // namespace

void ShapePainter::Paint(Texture2D& tex, const Sdf& sdf, const Shade& fill, Color outline, float outlineWidth,
                         Rect area) {
  Span sp = SpanOf(tex, area);
  if (sp.x1 <= sp.x0 || sp.y1 <= sp.y0) return;
  scratch.Forget(tex);
  uint8_t* pixels = nullptr;
  const bool outlined = outlineWidth > 0 && outline.a > 0;
  // Pixels half a pixel or more outside get no cover; half a pixel inside the outline's inner
  // edge, they are the fill alone.
  ByBlocks(sp, sdf, 0.5f, -0.5f - (outlined ? outlineWidth : 0),
           [&](int32_t x, int32_t y, float px, float py, bool deep) {
             float d = deep ? 0 : sdf(px, py);
             float cover = deep ? 1.0f : Cover(d);
             if (cover <= 0) return;
             Color c = fill(px, py);
             if (outlined) {
               // The band next to the edge is the outline; its inner edge is anti-aliased too.
               float inner = deep ? 1.0f : Clamp01(0.5f - (d + outlineWidth));
               c = Mix(outline, c, inner);
             }
             float a = Clamp01(c.a * cover);
             if (a <= 0) return;
             if (!pixels) pixels = tex.pixels().data();
             BlendPixel(pixels + (size_t(y) * size_t(tex.width()) + size_t(x)) * 4, F4{c.r, c.g, c.b, 0}, a);
           });
}

void ShapePainter::Halo(Texture2D& tex, const Sdf& sdf, Color color, float reach, Rect area) {
  if (reach <= 0) return;
  Span sp = SpanOf(tex, area);
  if (sp.x1 <= sp.x0 || sp.y1 <= sp.y0) return;
  scratch.Forget(tex);
  uint8_t* pixels = nullptr;
  const F4 rgb{color.r, color.g, color.b, 0};
  ByBlocks(sp, sdf, reach, 0.0f, [&](int32_t x, int32_t y, float px, float py, bool deep) {
    float d = deep ? 0 : sdf(px, py);
    if (d >= reach) return;
    float t = d <= 0 ? 1.0f : 1.0f - d / reach;
    float a = Clamp01(color.a * (t * t));  // quadratic falloff reads as a soft blur
    if (a <= 0) return;
    if (!pixels) pixels = tex.pixels().data();
    BlendPixel(pixels + (size_t(y) * size_t(tex.width()) + size_t(x)) * 4, rgb, a);
  });
}

float ShapePainter::RoundRectSdf(float px, float py, float x, float y, float w, float h, float r) {
  r = std::min({r, w / 2, h / 2});
  float cx = x + w / 2, cy = y + h / 2;
  float qx = std::fabs(px - cx) - (w / 2 - r), qy = std::fabs(py - cy) - (h / 2 - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float ShapePainter::CircleSdf(float px, float py, float cx, float cy, float r) {
  const float dx = px - cx, dy = py - cy;
  return std::sqrt(dx * dx + dy * dy) - r;
}

float ShapePainter::StarSdf(float px, float py, float cx, float cy, float r, int points, float inner) {
  // Distance to the star polygon: the nearest edge, signed by an even-odd inside test. A star is
  // asked about every pixel of a picture, so its edges are worked out once for the last star.
  struct Edge {
    float x, y, ex, ey, invLen2, invDy;  // start, direction, 1 / length squared, 1 / rise
  };
  struct Edges {
    float cx = 0, cy = 0, r = -1, inner = 0;
    int points = 0;
    std::vector<Edge> at;
  };
  thread_local Edges k;
  if (k.cx != cx || k.cy != cy || k.r != r || k.points != points || k.inner != inner) {
    const float pi = 3.14159265f;
    const int n = std::max(3, points) * 2;
    std::vector<Vector2> corner(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      float ang = -pi / 2 + i * pi / (n / 2);
      float rr = (i % 2 == 0) ? r : r * inner;
      corner[size_t(i)] = Vector2{cx + std::cos(ang) * rr, cy + std::sin(ang) * rr};
    }
    k = Edges{cx, cy, r, inner, points, {}};
    Vector2 prev = corner.back();
    for (const Vector2& cur : corner) {
      Edge e{prev.x, prev.y, cur.x - prev.x, cur.y - prev.y, 0, 0};
      float len2 = e.ex * e.ex + e.ey * e.ey;
      e.invLen2 = len2 > 0 ? 1 / len2 : 0;
      e.invDy = cur.y != prev.y ? 1 / (cur.y - prev.y) : 0;
      k.at.push_back(e);
      prev = cur;
    }
  }
  float best2 = 1e18f;
  bool inside = false;
  for (const Edge& e : k.at) {
    const float wx = px - e.x, wy = py - e.y;
    const float t = Clamp01((wx * e.ex + wy * e.ey) * e.invLen2);
    const float qx = wx - e.ex * t, qy = wy - e.ey * t;
    best2 = std::min(best2, qx * qx + qy * qy);
    // The edge crosses the pixel's row left of it or not.
    if ((e.y > py) != (e.y + e.ey > py) && px < e.ex * wy * e.invDy + e.x) inside = !inside;
  }
  const float best = std::sqrt(best2);
  return inside ? -best : best;
}

void ShapePainter::StyledRect(Texture2D& tex, float x, float y, float w, float h, const ShapeStyle& s) {
  float r = s.radius;
  if (s.shadow > 0) {
    float drop = s.shadow * 0.45f;
    Halo(
        tex, [&](float px, float py) { return RoundRectSdf(px, py - drop, x, y, w, h, r); }, s.shadowColor, s.shadow,
        Rect(x - s.shadow - 1, y - s.shadow - 1, w + 2 * s.shadow + 2, h + 2 * s.shadow + drop + 2));
  }
  Paint(
      tex, [&](float px, float py) { return RoundRectSdf(px, py, x, y, w, h, r); },
      [&](float, float py) { return Mix(s.top, s.bottom, (py - y) / std::max(1.0f, h)); }, s.outline, s.outlineWidth,
      Rect(x - 1, y - 1, w + 2, h + 2));
  if (s.gloss) {
    // A pale band inset in the upper half, fading downwards.
    float inset = s.outlineWidth + std::max(2.0f, h * 0.06f);
    float gx = x + inset, gy = y + inset, gw = w - 2 * inset, gh = h * 0.42f - inset;
    if (gw > 2 && gh > 2)
      Paint(
          tex, [&](float px, float py) { return RoundRectSdf(px, py, gx, gy, gw, gh, std::max(0.0f, r - inset)); },
          [&](float, float py) { return Color(1, 1, 1, 0.38f * (1 - Clamp01((py - gy) / gh))); }, Color::clear(), 0,
          Rect(gx - 1, gy - 1, gw + 2, gh + 2));
  }
}

void ShapePainter::NineSliceSize(const ShapeStyle& s, float& border, int32_t& w, int32_t& h) {
  // The shadow reaches below the shape, so every side keeps room for it.
  float pad = std::ceil(s.shadow);
  float corner = std::max({s.radius, s.outlineWidth + 2, 4.0f});
  border = pad + corner + 1;
  w = static_cast<int32_t>(2 * border + 8);
  // A gradient keeps enough rows in the stretched middle that large panels show no bands.
  bool flat = s.top == s.bottom && !s.gloss;
  h = flat ? w : static_cast<int32_t>(2 * border + 160);
}

void ShapePainter::PaintNineSlice(Texture2D& tex, const ShapeStyle& s) {
  float pad = std::ceil(s.shadow);
  StyledRect(tex, pad, pad, tex.width() - 2 * pad, tex.height() - 2 * pad, s);
}

std::shared_ptr<Texture2D> ShapePainter::NineSlice(const ShapeStyle& s, float& border) {
  int32_t w = 0, h = 0;
  NineSliceSize(s, border, w, h);
  auto tex = std::make_shared<Texture2D>(w, h);
  PaintNineSlice(*tex, s);
  return tex;
}

// --- stamps --------------------------------------------------------------------------------------

void ShapePainter::Stamp(Texture2D& dst, const Texture2D& src, float x, float y, float w, float h, Color tint) {
  if (!Valid(StampPlace{&src, x, y, w, h})) return;
  StampScratch& k = scratch;
  k.Forget(dst);
  k.Source(src);
  const StampPlace place{&src, x, y, w, h};
  if (k.cur->white && WhiteLayer(dst, &place, 1, tint)) return;
  // The destination's pixels are asked for once something is drawn.
  struct Target {
    Texture2D& dst;
    uint8_t* px = nullptr;
    size_t offset = 0;
    uint8_t* At() {
      if (!px) px = dst.pixels().data();
      return px + offset;
    }
  } target{dst};
  const size_t stride = size_t(dst.width()) * 4;
  const F4 tintC{tint.r, tint.g, tint.b, 0};
  Resample(k, dst.width(), dst.height(), x, y, w, h,
           [&](int32_t dy, int32_t dx0, int32_t n, const F4* acc, const float* edgeX, float edgeY) {
             int32_t c = 0;
#if defined(__SSE2__)
             for (; c + 4 <= n; c += 4) {
               target.offset = size_t(dy) * stride + size_t(dx0 + c) * 4;
               StampFour([](void* t) { return static_cast<Target*>(t)->At(); }, &target, acc + c, tintC, tint.a,
                         edgeX + c, edgeY);
             }
#endif
             for (; c < n; ++c) {
               const F4 v = acc[c];
               if (v[3] <= 0.0005f) continue;
               target.offset = size_t(dy) * stride + size_t(dx0 + c) * 4;
               StampPixel(target.At(), v, tintC, tint.a, edgeX[c] * edgeY);
             }
           });
  k.TrimAcross();
}

void ShapePainter::StampLayer(Texture2D& dst, const std::vector<StampPlace>& places, Color tint) {
  // Stamps of one colour laid one over another are that colour at the alpha none of them lets
  // through: gathered per pixel, then blended once. Sources that are not white give each stamp
  // its own colour, so those are stamped one by one.
  if (WhiteLayer(dst, places.data(), places.size(), tint)) return;
  for (const StampPlace& p : places)
    if (p.src) Stamp(dst, *p.src, p.x, p.y, p.w, p.h, tint);
}

}  // namespace engine
