// The SDL2 renderer's kept pictures: converted once to its own pixel format, sized copies made
// when a picture is shown at another size (and kept on disk when made at start), and let go
// when not drawn for a while.

#include "SdlRenderer.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

#include <malloc.h>

#include "PaintedCache.h"

namespace engine::render_detail {

namespace {

// The `src` part of an RGBA picture resampled to `w` x `h`, written in `order` into rows `pitch`
// bytes apart: each output pixel averages the source area it covers (at least one pixel wide,
// which is linear interpolation when enlarging), weighted by alpha so see-through pixels lend no
// colour to the edges. `rowDone(y, row)` sees each output row once it is written.
template <class RowDone>
void Resample(const uint8_t* px, int pitchPx, const SDL_Rect& src, int w, int h, uint8_t* out, size_t pitch,
              ByteOrder order, RowDone&& rowDone) {
  // The source pixels one output pixel reads along one axis; a very large reduction reads every
  // `stride`-th pixel of its area (at most kTaps).
  static constexpr int kTaps = 64;
  struct Tap {
    int first = 0, count = 0, stride = 1;
    float weight[kTaps];
  };
  auto taps = [](int from, int n, int outN, std::vector<Tap>& t) {
    t.resize(size_t(outN));
    float step = static_cast<float>(n) / static_cast<float>(outN);
    float half = std::max(step, 1.0f) / 2;
    for (int o = 0; o < outN; ++o) {
      float c = (static_cast<float>(o) + 0.5f) * step;
      float lo = std::max(0.0f, c - half), hi = std::min(static_cast<float>(n), c + half);
      int i0 = std::min(n - 1, static_cast<int>(lo)),
          i1 = std::max(i0 + 1, std::min(n, static_cast<int>(std::ceil(hi))));
      Tap& tp = t[size_t(o)];
      tp.stride = (i1 - i0 + kTaps - 1) / kTaps;
      tp.count = (i1 - i0 + tp.stride - 1) / tp.stride;
      tp.first = from + i0;
      for (int k = 0; k < tp.count; ++k) {
        float p0 = static_cast<float>(i0 + k * tp.stride), p1 = p0 + static_cast<float>(tp.stride);
        tp.weight[k] = std::max(1e-4f, std::min(hi, p1) - std::max(lo, p0));
      }
    }
  };
  static std::vector<Tap> xs, ys;
  taps(src.x, src.w, w, xs);
  taps(src.y, src.h, h, ys);
  // Separable: each output row first sums its source rows into one line (colour times alpha,
  // alpha), then each output pixel sums its columns of that line. A stretched slice (a few
  // source columns to a thousand output ones) reads its sources once a row, not four times a pixel.
  static std::vector<float> xwsum;
  xwsum.resize(size_t(w));
  for (int ox = 0; ox < w; ++ox) {
    const Tap& tx = xs[size_t(ox)];
    float xsum = 0;
    for (int i = 0; i < tx.count; ++i) xsum += tx.weight[i];
    xwsum[size_t(ox)] = xsum;
  }
  static std::vector<float> line;
  line.resize(size_t(src.w) * 4);
  auto put = [order](uint8_t* o, float r, float g, float b, float a) {
    o[order.r] = static_cast<uint8_t>(std::min(255.0f, r + 0.5f));
    o[order.g] = static_cast<uint8_t>(std::min(255.0f, g + 0.5f));
    o[order.b] = static_cast<uint8_t>(std::min(255.0f, b + 0.5f));
    o[order.a] = static_cast<uint8_t>(std::min(255.0f, a + 0.5f));
  };
  for (int oy = 0; oy < h; ++oy) {
    const Tap& ty = ys[size_t(oy)];
    std::fill(line.begin(), line.end(), 0.0f);
    float ysum = 0;
    for (int j = 0; j < ty.count; ++j) {
      float wy = ty.weight[j];
      ysum += wy;
      const uint8_t* row = px + (size_t(ty.first + j * ty.stride) * size_t(pitchPx) + size_t(src.x)) * 4;
      float* l = line.data();
      for (int x = 0; x < src.w; ++x, row += 4, l += 4) {
        float qa = row[3] * wy;
        l[0] += row[0] * qa;
        l[1] += row[1] * qa;
        l[2] += row[2] * qa;
        l[3] += qa;
      }
    }
    uint8_t* o = out + size_t(oy) * pitch;
    // A line of one colour (the flat middle of a stretched slice, a vertical gradient) makes a
    // row of that colour, whatever each pixel's weights: it is filled, not summed pixel by pixel.
    const float* l0 = line.data();
    bool flat = true;
    for (int x = 1; x < src.w && flat; ++x) {
      const float* l = l0 + size_t(x) * 4;
      flat = l[0] == l0[0] && l[1] == l0[1] && l[2] == l0[2] && l[3] == l0[3];
    }
    if (flat) {
      uint8_t pixel[4] = {0, 0, 0, 0};
      if (l0[3] > 0) {
        float inv = 1.0f / l0[3];
        put(pixel, l0[0] * inv, l0[1] * inv, l0[2] * inv, l0[3] / ysum);
      }
      uint32_t word;
      std::memcpy(&word, pixel, 4);
      uint32_t* ow = reinterpret_cast<uint32_t*>(o);
      std::fill(ow, ow + w, word);
      rowDone(oy, o);
      continue;
    }
    for (int ox = 0; ox < w; ++ox, o += 4) {
      const Tap& tx = xs[size_t(ox)];
      float r = 0, g = 0, b = 0, a = 0;
      const float* l = line.data() + size_t(tx.first - src.x) * 4;
      for (int i = 0; i < tx.count; ++i, l += size_t(tx.stride) * 4) {
        float wx = tx.weight[i];
        r += l[0] * wx;
        g += l[1] * wx;
        b += l[2] * wx;
        a += l[3] * wx;
      }
      if (a <= 0) {
        o[0] = o[1] = o[2] = o[3] = 0;
        continue;
      }
      float inv = 1.0f / a;
      put(o, r * inv, g * inv, b * inv, a / (ysum * xwsum[size_t(ox)]));
    }
    rowDone(oy, out + size_t(oy) * pitch);
  }
}

// RGBA bytes into ARGB words, as SDL converts them: on a little-endian machine red and blue
// change places in each pixel, four pixels a step.
void RgbaToArgb(const uint8_t* rgba, uint32_t* argb, size_t n) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i ga = _mm_set1_epi32(int(0xFF00FF00u)), rb = _mm_set1_epi32(0x00FF00FF);
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + i * 4));
    const __m128i swap = _mm_and_si128(v, rb);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(argb + i),
        _mm_or_si128(_mm_and_si128(v, ga), _mm_or_si128(_mm_slli_epi32(swap, 16), _mm_srli_epi32(swap, 16))));
  }
#endif
  for (; i < n; ++i) {
    uint32_t px;
    std::memcpy(&px, rgba + i * 4, 4);
    argb[i] = (px & 0xFF00FF00u) | ((px >> 16) & 0xFFu) | ((px & 0xFFu) << 16);
  }
#else
  SDL_ConvertPixels(int(n), 1, SDL_PIXELFORMAT_RGBA32, rgba, int(n) * 4, SDL_PIXELFORMAT_ARGB8888, argb, int(n) * 4);
#endif
}

}  // namespace

void SdlRenderer::End() {
  Flush();
  // Forget textures not drawn for a while (glyphs of old texts, released sprites).
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame_ - it->second.lastUsed > 600) {
      it->second.Forget();
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  // Sized copies go sooner (a tween makes a new size every frame); over the budget the least
  // recently drawn go at once, down to the budget (what this frame drew stays).
  if (frame_ % 30 == 0) {
    for (auto it = fitted_.begin(); it != fitted_.end();) {
      if (frame_ - it->second.lastUsed > 120u) {
        it->second.Forget();
        fittedBytes_ -= it->second.bytes;
        it = fitted_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// Once a frame is shown (all its areas drawn): over the budget, the sized copies drawn least
// recently go, down to the budget; then pictures the frame did not need may let their pixels go
// (made again on use). What the frame drew stays.
void SdlRenderer::TrimStores() {
  // What a copy holds grows when SDL first draws it (its own texture besides our pixels).
  fittedBytes_ = 0;
  for (auto& [key, t] : fitted_) fittedBytes_ += t.bytes = t.Held();
  const size_t before = fittedBytes_ + Texture2D::HeldPixelBytes();
  if (fittedBytes_ > FittedBudget()) TrimFitted();
  shownUpTo_ = frame_;
  Texture2D::TrimPixels();
  // Pictures are large and let go in the middle of the heap: give their pages back once a
  // few megabytes went, or the heap keeps the size of every page ever visited.
  letGo_ += before - std::min(before, fittedBytes_ + Texture2D::HeldPixelBytes());
  if (letGo_ >= (size_t(4) << 20)) {
    letGo_ = 0;
    malloc_trim(0);
  }
}

void SdlRenderer::TrimFitted() {
  const size_t budget = FittedBudget();
  std::vector<std::pair<uint64_t, FitKey>> old;
  for (auto& [key, t] : fitted_)
    if (t.lastUsed <= shownUpTo_) old.emplace_back(t.lastUsed, key);
  std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [used, key] : old) {
    if (fittedBytes_ <= budget) break;
    auto it = fitted_.find(key);
    it->second.Forget();
    fittedBytes_ -= it->second.bytes;
    fitted_.erase(it);
  }
}

// The kept picture a textured rectangle is drawn from, and which part of it (`src`); false
// when nothing shows. A software renderer stretches anew at every draw (through a scratch
// surface when it also blends): there a picture is drawn 1:1 (`exact`, its top-left on output
// pixel ox0, oy0) from a copy kept at the size it is shown at. The picture itself is uploaded
// only when drawn at its own size: a second copy of the pixels would only take memory. `ours`:
// the draw is laid by our blitter, which also takes copies kept one column wide.
bool SdlRenderer::Picture(const Texture2D& texture, const Rect& rc, const Rect& uv, Tex*& slot, SDL_Rect& src, int& ox0,
                          int& oy0, bool& exact, bool ours) {
  slot = nullptr;
  exact = false;
  float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
  // Texture rows run top-down; uv's v runs up.
  int x0 = static_cast<int>(std::lround(uv.xMin() * tw)), x1 = static_cast<int>(std::lround(uv.xMax() * tw));
  int y0 = static_cast<int>(std::lround((1 - uv.yMax()) * th)),
      y1 = static_cast<int>(std::lround((1 - uv.yMin()) * th));
  x0 = std::clamp(x0, 0, texture.width());
  x1 = std::clamp(x1, 0, texture.width());
  y0 = std::clamp(y0, 0, texture.height());
  y1 = std::clamp(y1, 0, texture.height());
  if (x1 <= x0 || y1 <= y0) return false;
  src = {x0, y0, x1 - x0, y1 - y0};
  if (software_) {
    ox0 = static_cast<int>(std::lround(rc.x * scaleX_));
    oy0 = static_cast<int>(std::lround(rc.y * scaleY_));
    int ow = static_cast<int>(std::lround((rc.x + rc.width) * scaleX_)) - ox0;
    int oh = static_cast<int>(std::lround((rc.y + rc.height) * scaleY_)) - oy0;
    if (ow <= 0 || oh <= 0) return false;
    if (ow != src.w || oh != src.h) {
      if (Tex* fit = Fitted(texture, src, ow, oh, ours)) {
        slot = fit;
        src = {0, 0, ow, oh};
      }
    }
    exact = ow == src.w && oh == src.h;
  }
  if (!slot) slot = Slot(texture);
  return true;
}

// The SDL texture of a kept picture, made the first time SDL draws it. While a hole is
// composed, pictures drawn into its layer or its marks use copies of their own: SDL ties a
// picture to the last surface it was drawn on and allocates each time that changes, which
// drawing the same dim in and around a hole did several times a frame.
SDL_Texture* SdlRenderer::Sdl(Tex& t) {
  if (into_ >= 0 && !t.px.empty()) {
    t.keepPixels = true;
    SDL_Texture*& copy = t.into[into_];
    if (!copy) {
      copy = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, t.w, t.h);
      if (!copy) return nullptr;
      SDL_UpdateTexture(copy, nullptr, t.px.data(), t.w * 4);
      SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    }
    return copy;
  }
  if (!t.tex && !t.px.empty()) {
    t.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, t.w, t.h);
    if (!t.tex) return nullptr;
    SDL_UpdateTexture(t.tex, nullptr, t.px.data(), t.w * 4);
    SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    // A window has no surface of its own for our blitter: once SDL holds its copy, ours would
    // only take memory, unless the picture is also drawn into a hole's layer.
    if (!surface_ && !t.keepPixels) {
      t.px.clear();
      t.px.shrink_to_fit();
    }
  }
  return t.tex;
}

SdlRenderer::Tex* SdlRenderer::Slot(const Texture2D& t) {
  if (t.width() <= 0 || t.height() <= 0) return nullptr;
  auto& slot = textures_[t.id()];
  if (slot.Made() && slot.version != t.version()) {
    Flush();  // a waiting draw may read its old pixels
    slot.Forget();
  }
  if (!slot.Made()) {
    if (!Make(slot, t.pixels().data(), t.width(), t.height())) return nullptr;
    slot.version = t.version();
  }
  slot.lastUsed = frame_;
  return &slot;
}

// A kept picture of RGBA pixels. A software renderer keeps them in its blitters' fastest
// format (ARGB) and makes SDL's texture only when SDL draws it; others upload at once.
bool SdlRenderer::Make(Tex& t, const uint8_t* rgba, int w, int h) {
  t.w = w;
  t.h = h;
  if (software_) {
    t.px.resize(size_t(w) * size_t(h));
    RgbaToArgb(rgba, t.px.data(), size_t(w) * size_t(h));
  } else {
    t.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t.tex) return false;
    SDL_UpdateTexture(t.tex, nullptr, rgba, w * 4);
    SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
  }
  t.CountSeeThrough(rgba, w, h);
  return true;
}

uint64_t SdlRenderer::FitId(uint64_t picture, const SDL_Rect& from, int w, int h, bool narrowable) {
  const int32_t v[7] = {from.x, from.y, from.w, from.h, w, h, narrowable};
  return render_detail::Fnv64(v, sizeof v, render_detail::Fnv64(std::string("sized copy 1"), picture));
}

// Sized copies are kept up to three frames' worth of output pixels, at least 8 MB: a partial
// redraw of a large window then still finds the copies of what it draws again.
size_t SdlRenderer::FittedBudget() const {
  const double frame = double(w_) * scaleX_ * double(h_) * scaleY_ * 4;
  return std::max(size_t(8) << 20, static_cast<size_t>(3 * frame));
}

bool SdlRenderer::RowsOfOneColour(const Texture2D& t, const SDL_Rect& src) {
  const uint8_t* px = t.pixels().data();
  for (int y = src.y; y < src.y + src.h; ++y) {
    const uint8_t* row = px + (size_t(y) * size_t(t.width()) + size_t(src.x)) * 4;
    for (int x = 1; x < src.w; ++x)
      if (std::memcmp(row, row + size_t(x) * 4, 4) != 0) return false;
  }
  return true;
}

// The `src` part of a picture at `w` x `h` output pixels, made the first time it is drawn so.
// For our blitter (`mayBeNarrow`), rows of one colour each (a panel's stretched middle, a
// vertical gradient) make a copy one column wide, each row filled with its pixel when drawn:
// every column of a whole copy would be that one.
SdlRenderer::Tex* SdlRenderer::Fitted(const Texture2D& t, const SDL_Rect& src, int w, int h, bool mayBeNarrow) {
  if (int64_t(w) * h > 2048 * 2048) return nullptr;
  // A copy one column wide is the same at every width: a bar that grows a pixel a frame finds it.
  FitKey key{t.id(), t.version(), src.x, src.y, src.w, src.h, 0, h, true};
  auto it = mayBeNarrow ? fitted_.find(key) : fitted_.end();
  if (it == fitted_.end()) {
    key.narrow = false;
    key.ow = w;
    it = fitted_.find(key);
  }
  if (it == fitted_.end()) {
    // Resampled straight into the kept pixels (the blitters' ARGB), its see-through noted row by row.
    Tex fit;
    // A picture's copies made while the game starts are kept on disk, so the next start's first
    // frames read them rather than resample (or even decode) every picture they show. Later
    // copies (the sizes of a tween, say) are not written: they would fill the folder. Whether a
    // copy may be one column wide is part of its id, so a kept copy is the one made here.
    const bool keeps = t.keptId && !render_detail::PaintedCache::Folder().empty();
    const bool narrowable = mayBeNarrow && w > 1;
    auto shape = [&](bool narrow) {
      fit.narrow = key.narrow = narrow;
      key.ow = narrow ? 0 : w;
      fit.w = narrow ? 1 : w;
      fit.h = h;
      // A fresh vector: one resized down from a wide try would keep the wide one's room.
      fit.px = decltype(fit.px)(size_t(fit.w) * size_t(h));
      fit.StartSeeThrough(h);
      return narrow ? SDL_Rect{src.x, src.y, 1, src.h} : src;
    };
    bool read = false;
    for (bool narrow : {true, false}) {
      if (!keeps || read || (narrow && !narrowable)) continue;
      const SDL_Rect from = shape(narrow);
      auto* bytes = reinterpret_cast<uint8_t*>(fit.px.data());
      read = render_detail::PaintedCache::Read(FitId(t.keptId, from, fit.w, h, narrowable), fit.w, h, bytes);
      if (read)
        for (int y = 0; y < h; ++y) fit.NoteRow(y, bytes + size_t(y) * size_t(fit.w) * 4, fit.w, kArgbBytes.a);
    }
    if (!read) {
      const SDL_Rect from = shape(narrowable && RowsOfOneColour(t, src));
      const int cw = fit.w;
      auto* bytes = reinterpret_cast<uint8_t*>(fit.px.data());
      Resample(t.pixels().data(), t.width(), from, cw, h, bytes, size_t(cw) * 4, kArgbBytes,
               [&fit, cw](int y, const uint8_t* row) { fit.NoteRow(y, row, cw, kArgbBytes.a); });
      if (keeps && frame_ <= kKeptFitFrames)
        render_detail::PaintedCache::Write(FitId(t.keptId, from, cw, h, narrowable), cw, h, bytes);
    }
    const int cw = fit.w;
    fit.bytes = size_t(cw) * size_t(h) * 4;
    fittedBytes_ += fit.bytes;
    it = fitted_.emplace(key, std::move(fit)).first;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

void SdlRenderer::Tex::NoteRow(int32_t y, const uint8_t* row, int32_t w, int alpha) {
  // One pass: the first and last pixels that show, and the longest run of opaque ones (the
  // first of the longest).
  int32_t first = w, last = w, best0 = 0, best1 = 0, from = -1;
  auto close = [&](int32_t to) {
    if (from >= 0 && to - from > best1 - best0) {
      best0 = from;
      best1 = to;
    }
    from = -1;
  };
  auto one = [&](int32_t x, uint8_t a) {
    if (a != 0) {
      if (first == w) first = x;
      last = x + 1;
    }
    if (a == 255) {
      if (from < 0) from = x;
    } else if (from >= 0) {
      close(x);
    }
  };
  int32_t x = 0;
#if defined(__SSE2__) && SDL_BYTEORDER == SDL_LIL_ENDIAN
  // Four pixels a step where alpha is the top byte of each word: all opaque, or none showing,
  // cost one compare each.
  if (alpha == 3) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
    for (; x + 4 <= w; x += 4) {
      const __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x) * 4)), 24);
      const int none = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, zero)));
      const int opaque = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, full)));
      if (opaque == 0xF) {
        if (first == w) first = x;
        last = x + 4;
        if (from < 0) from = x;
        continue;
      }
      if (none == 0xF) {
        if (from >= 0) close(x);
        continue;
      }
      // Soft pixels (a rim, a glyph's edge): the step's masks say which show and which are opaque.
      const int shows = ~none & 0xF;
      if (shows) {
        if (first == w) first = x + __builtin_ctz(unsigned(shows));
        last = x + 32 - __builtin_clz(unsigned(shows));
      }
      for (int k = 0; k < 4; ++k) {
        if (opaque >> k & 1) {
          if (from < 0) from = x + k;
        } else if (from >= 0) {
          close(x + k);
        }
      }
    }
  }
#endif
  for (; x < w; ++x) one(x, row[size_t(x) * 4 + size_t(alpha)]);
  close(w);
  if (first == w) last = w;
  visibleRuns[size_t(y)] = {first, last};
  opaqueRuns[size_t(y)] = {best0, best1};
  rowsRun = best0 == 0 && best1 == w && w > 0 ? rowsRun + 1 : 0;
  if (rowsRun > bandY1 - bandY0) {
    bandY0 = y + 1 - rowsRun;
    bandY1 = y + 1;
  }
}

}  // namespace engine::render_detail
