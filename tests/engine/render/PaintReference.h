#pragma once
// The picture painting as it was first written: shapes and stamps a pixel at a time in float, one
// blend call per pixel. Kept as the reference the quicker painting is compared with (tests) and timed against (bench).
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Texture.h"

namespace kastel::reference {
using engine::Color;
using engine::Rect;
using engine::Texture2D;

inline float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

struct Premul {
  float r = 0, g = 0, b = 0, a = 0;
};

// Rounds a value in [0, 255] to the nearest whole number, halves up: std::lround's answer for
// such values without a call into the maths library.
inline uint8_t RoundByte(float v) {
  auto i = static_cast<int32_t>(v);
  return static_cast<uint8_t>(v - static_cast<float>(i) >= 0.5f ? i + 1 : i);
}

// Per destination column (or row) of a stamp: the source pixels it reads and their weights.
struct StampScratch {
  struct Line {
    bool reads = false;
    int32_t i0 = 0, i1 = 0;  // source pixels [i0, i1) when shrinking; i0 is the lower neighbour when growing
    int32_t w0 = 0;          // first weight in colWeight / rowWeight
    float lo = 0, hi = 0;    // the footprint (u0, u1)
    float t = 0;             // growing: the fraction towards i0 + 1
    float edge = 0;          // how much of the pixel the box covers
  };
  std::vector<Premul> pre;
  std::vector<int32_t> rowAnyBefore;  // source rows above each that have a pixel not see-through
  std::vector<Line> cols, rows;
  std::vector<float> colWeight, rowWeight;

  // The last source made ready: stamped again (an outline stamps each letter a dozen times), it
  // is not made again.
  uint64_t sourceId = 0;
  uint32_t sourceVersion = 0;
  const uint8_t* sourcePixels = nullptr;

  void Source(const Texture2D& src) {
    if (src.id() == sourceId && src.version() == sourceVersion && src.pixels().data() == sourcePixels &&
        pre.size() == size_t(src.width()) * size_t(src.height()))
      return;
    sourceId = src.id();
    sourceVersion = src.version();
    sourcePixels = src.pixels().data();
    static const auto kByte = [] {
      std::array<float, 256> t{};
      for (int i = 0; i < 256; ++i) t[size_t(i)] = i / 255.0f;
      return t;
    }();
    const int32_t sw = src.width(), sh = src.height();
    pre.resize(size_t(sw) * size_t(sh));
    rowAnyBefore.assign(size_t(sh) + 1, 0);
    const uint8_t* p = src.pixels().data();
    Premul* out = pre.data();
    for (int32_t v = 0; v < sh; ++v) {
      uint8_t any = 0;
      for (int32_t u = 0; u < sw; ++u, p += 4, ++out) {
        float a = kByte[p[3]];
        *out = {kByte[p[0]] * a, kByte[p[1]] * a, kByte[p[2]] * a, a};
        any |= p[3];
      }
      rowAnyBefore[size_t(v) + 1] = rowAnyBefore[size_t(v)] + (any ? 1 : 0);
    }
  }
  bool AnyRow(int32_t v0, int32_t v1) const { return rowAnyBefore[size_t(v1)] > rowAnyBefore[size_t(v0)]; }

  // Destination pixels [d0, d1) of a box at `pos` of `size` over `n` source pixels, `scale` of them a pixel.
  void Axis(std::vector<Line>& out, int32_t d0, int32_t d1, float pos, float size, float scale, int32_t n,
            bool shrink) {
    std::vector<float>& weights = &out == &cols ? colWeight : rowWeight;
    out.resize(size_t(d1 - d0));
    weights.clear();
    for (int32_t d = d0; d < d1; ++d) {
      Line& l = out[size_t(d - d0)];
      l.lo = (d - pos) * scale;
      l.hi = (d + 1 - pos) * scale;
      float c = std::min<float>(d + 1, pos + size) - std::max<float>(d, pos);
      l.edge = Clamp01(c);
      if (shrink) {
        l.i0 = static_cast<int32_t>(std::floor(std::max(0.0f, l.lo)));
        l.i1 = static_cast<int32_t>(std::ceil(std::min<float>(n, l.hi)));
        l.w0 = static_cast<int32_t>(weights.size());
        for (int32_t i = l.i0; i < l.i1; ++i)
          weights.push_back(std::max(0.0f, std::min<float>(i + 1, l.hi) - std::max<float>(i, l.lo)));
        l.reads = l.i1 > l.i0;
      } else {
        float f = (l.lo + l.hi) / 2 - 0.5f;
        l.reads = !(f < -0.5f || f > n - 0.5f);
        l.i0 = static_cast<int32_t>(std::floor(f));
        l.t = f - l.i0;
      }
    }
  }
};

inline void Blend(Texture2D& tex, int32_t x, int32_t y, Color c, float cover) {
  if (x < 0 || y < 0 || x >= tex.width() || y >= tex.height()) return;
  float a = Clamp01(c.a * cover);
  if (a <= 0) return;
  uint8_t* p = tex.pixels().data() + (size_t(y) * tex.width() + x) * 4;
  float da = p[3] / 255.0f;
  float oa = a + da * (1 - a);
  auto mix = [&](uint8_t d, float s) {
    float v = (s * a + d / 255.0f * da * (1 - a)) / oa;
    return RoundByte(Clamp01(v) * 255);
  };
  p[0] = mix(p[0], c.r);
  p[1] = mix(p[1], c.g);
  p[2] = mix(p[2], c.b);
  p[3] = RoundByte(oa * 255);
}

inline void Stamp(Texture2D& dst, const Texture2D& src, float x, float y, float w, float h,
                  Color tint = Color::white()) {
  if (src.width() <= 0 || src.height() <= 0 || w <= 0 || h <= 0) return;
  const int32_t sw = src.width(), sh = src.height();
  float sx = sw / w, sy = sh / h;
  int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(x))), y0 = std::max(0, static_cast<int32_t>(std::floor(y)));
  int32_t x1 = std::min(dst.width(), static_cast<int32_t>(std::ceil(x + w)));
  int32_t y1 = std::min(dst.height(), static_cast<int32_t>(std::ceil(y + h)));
  if (x1 <= x0 || y1 <= y0) return;
  // What every destination pixel reads is worked out once a column and once a row, and the
  // source made premultiplied once, not at every read.
  thread_local StampScratch k;
  k.Source(src);
  const bool shrink = sx > 1 || sy > 1;
  k.Axis(k.cols, x0, x1, x, w, sx, sw, shrink);
  k.Axis(k.rows, y0, y1, y, h, sy, sh, shrink);
  const Premul* pre = k.pre.data();
  for (int32_t dy = y0; dy < y1; ++dy) {
    const StampScratch::Line& ry = k.rows[size_t(dy - y0)];
    if (!ry.reads) continue;
    if (shrink && !k.AnyRow(ry.i0, ry.i1)) continue;  // only see-through source rows
    for (int32_t dx = x0; dx < x1; ++dx) {
      const StampScratch::Line& rx = k.cols[size_t(dx - x0)];
      if (!rx.reads) continue;
      Premul acc;
      if (shrink) {
        // Shrinking: average every source pixel under the footprint, weighted by its overlap.
        float total = 0;
        for (int32_t v = ry.i0; v < ry.i1; ++v) {
          float wy = k.rowWeight[size_t(ry.w0 + (v - ry.i0))];
          const Premul* line = pre + size_t(v) * size_t(sw);
          for (int32_t u = rx.i0; u < rx.i1; ++u) {
            float wx = k.colWeight[size_t(rx.w0 + (u - rx.i0))];
            float wgt = wx * wy;
            const Premul& p = line[u];
            acc.r += p.r * wgt;
            acc.g += p.g * wgt;
            acc.b += p.b * wgt;
            acc.a += p.a * wgt;
            total += wgt;
          }
        }
        float area = (rx.hi - rx.lo) * (ry.hi - ry.lo);
        if (total <= 0 || area <= 0) continue;
        acc.r /= area;
        acc.g /= area;
        acc.b /= area;
        acc.a /= area;
      } else {
        // Growing: bilinear between the four nearest source pixels.
        const int32_t u0 = std::clamp(rx.i0, 0, sw - 1), u1 = std::clamp(rx.i0 + 1, 0, sw - 1);
        const int32_t v0 = std::clamp(ry.i0, 0, sh - 1), v1 = std::clamp(ry.i0 + 1, 0, sh - 1);
        const float tu = rx.t, tv = ry.t;
        const Premul q[4] = {pre[size_t(v0) * sw + u0], pre[size_t(v0) * sw + u1], pre[size_t(v1) * sw + u0],
                             pre[size_t(v1) * sw + u1]};
        float wts[4] = {(1 - tu) * (1 - tv), tu * (1 - tv), (1 - tu) * tv, tu * tv};
        for (int j = 0; j < 4; ++j) {
          acc.r += q[j].r * wts[j];
          acc.g += q[j].g * wts[j];
          acc.b += q[j].b * wts[j];
          acc.a += q[j].a * wts[j];
        }
      }
      // Edge pixels of the box are only partly covered.
      float edge = rx.edge * ry.edge;
      if (acc.a <= 0.0005f) continue;
      Color c{acc.r / acc.a * tint.r, acc.g / acc.a * tint.g, acc.b / acc.a * tint.b, std::min(1.0f, acc.a) * tint.a};
      Blend(dst, dx, dy, c, edge);
    }
  }
}

using Sdf = std::function<float(float x, float y)>;
using Shade = std::function<Color(float x, float y)>;

struct Span {
  int32_t x0, y0, x1, y1;
};
inline Span SpanOf(const Texture2D& t, Rect a) {
  if (a.width <= 0 || a.height <= 0) return {0, 0, t.width(), t.height()};
  return {std::max(0, static_cast<int32_t>(std::floor(a.x))), std::max(0, static_cast<int32_t>(std::floor(a.y))),
          std::min(t.width(), static_cast<int32_t>(std::ceil(a.x + a.width))),
          std::min(t.height(), static_cast<int32_t>(std::ceil(a.y + a.height)))};
}
inline float Cover(float d) {
  return Clamp01(0.5f - d);
}

inline void Paint(Texture2D& tex, const Sdf& sdf, const Shade& fill, Color outline = Color::clear(),
                  float outlineWidth = 0, Rect area = {}) {
  Span sp = SpanOf(tex, area);
  for (int32_t y = sp.y0; y < sp.y1; ++y)
    for (int32_t x = sp.x0; x < sp.x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float d = sdf(px, py);
      float cover = Cover(d);
      if (cover <= 0) continue;
      Color c = fill(px, py);
      if (outlineWidth > 0 && outline.a > 0) {
        // The band next to the edge is the outline; its inner edge is anti-aliased too.
        float inner = Clamp01(0.5f - (d + outlineWidth));
        c = Color::Lerp(outline, c, inner);
      }
      Blend(tex, x, y, c, cover);
    }
}

inline void Halo(Texture2D& tex, const Sdf& sdf, Color color, float reach, Rect area = {}) {
  if (reach <= 0) return;
  Span sp = SpanOf(tex, area);
  for (int32_t y = sp.y0; y < sp.y1; ++y)
    for (int32_t x = sp.x0; x < sp.x1; ++x) {
      float d = sdf(x + 0.5f, y + 0.5f);
      if (d >= reach) continue;
      float t = d <= 0 ? 1.0f : 1.0f - d / reach;
      Blend(tex, x, y, color, t * t);  // quadratic falloff reads as a soft blur
    }
}

inline float RoundRectSdf(float px, float py, float x, float y, float w, float h, float r) {
  r = std::min({r, w / 2, h / 2});
  float cx = x + w / 2, cy = y + h / 2;
  float qx = std::fabs(px - cx) - (w / 2 - r), qy = std::fabs(py - cy) - (h / 2 - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

inline float CircleSdf(float px, float py, float cx, float cy, float r) {
  return std::hypot(px - cx, py - cy) - r;
}

inline float StarSdf(float px, float py, float cx, float cy, float r, int points, float inner) {
  // Distance to the star polygon: the nearest edge, signed by an even-odd inside test.
  const float pi = 3.14159265f;
  int n = std::max(3, points) * 2;
  float best = 1e9f;
  bool inside = false;
  auto vertex = [&](int i) {
    float ang = -pi / 2 + i * pi / (n / 2);
    float rr = (i % 2 == 0) ? r : r * inner;
    return engine::Vector2{cx + std::cos(ang) * rr, cy + std::sin(ang) * rr};
  };
  engine::Vector2 prev = vertex(n - 1);
  for (int i = 0; i < n; ++i) {
    engine::Vector2 cur = vertex(i);
    engine::Vector2 e{cur.x - prev.x, cur.y - prev.y};
    engine::Vector2 w{px - prev.x, py - prev.y};
    float len2 = e.x * e.x + e.y * e.y;
    float t = len2 > 0 ? Clamp01((w.x * e.x + w.y * e.y) / len2) : 0;
    best = std::min(best, std::hypot(w.x - e.x * t, w.y - e.y * t));
    if ((prev.y > py) != (cur.y > py) && px < (cur.x - prev.x) * (py - prev.y) / (cur.y - prev.y) + prev.x)
      inside = !inside;
    prev = cur;
  }
  return inside ? -best : best;
}

}  // namespace kastel::reference
