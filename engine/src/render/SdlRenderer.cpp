// SDL2 back end of the renderer: a window, or a software surface when there is no display.

// Sections:
//   pixel helpers - byte order, keys, resampling and the frame's pages
//   renderer - frames, areas, fills, textured draws and clips
//   hole masking - marks, skipping draws and their composing
//   showing - text input, the shown areas and the frame's start
//   blitter - the software blitter's queued draws and spans
//   pictures - kept pictures and their sized copies
//   members - what the renderer holds
//   creation - picking the driver and making the window or surface

#include <SDL.h>
#include <SDL_image.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <malloc.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "PaintedCache.h"
#include "PngWrite.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Input.h"

namespace engine {

// --- pixel helpers -------------------------------------------------------------------------------

namespace {
// Byte offsets of red, green, blue and alpha in a pixel of a picture's own (RGBA) and of the
// software renderer's (ARGB8888, a 32-bit word) layout.
struct ByteOrder {
  int r, g, b, a;
};
constexpr ByteOrder kRgbaBytes{0, 1, 2, 3};
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
constexpr ByteOrder kArgbBytes{2, 1, 0, 3};
#else
constexpr ByteOrder kArgbBytes{1, 2, 3, 0};
#endif

bool WriteWhole(const std::string& path, const std::vector<unsigned char>& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    Debug::LogError("Screenshot: can't write '" + path + "': " + std::strerror(errno));
    return false;
  }
  int err = 0;
  if (std::fwrite(data.data(), 1, data.size(), f) != data.size()) err = errno ? errno : EIO;
  if (std::fflush(f) != 0 && !err) err = errno ? errno : EIO;
  if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
  const bool ok = err == 0;
  if (!ok) {
    Debug::LogError("Screenshot: writing '" + path + "' failed (" + std::strerror(err) +
                    "); the picture is incomplete");
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
  }
  return ok;
}
}  // namespace
namespace {

KeyCode FromSdlKey(SDL_Keycode k) {
  if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) return KeyCode::Escape;
  if (k == SDLK_RETURN) return KeyCode::Return;
  if (k == SDLK_SPACE) return KeyCode::Space;
  if (k == SDLK_BACKSPACE) return KeyCode::Backspace;
  if (k == SDLK_TAB) return KeyCode::Tab;
  if (k == SDLK_DELETE) return KeyCode::Delete;
  if (k == SDLK_UP) return KeyCode::UpArrow;
  if (k == SDLK_DOWN) return KeyCode::DownArrow;
  if (k == SDLK_LEFT) return KeyCode::LeftArrow;
  if (k == SDLK_RIGHT) return KeyCode::RightArrow;
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(k);
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(k);
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::F1) + (k - SDLK_F1));
  return KeyCode::None;
}

// Whole output pixels by rounding each edge: the software renderer truncates a float rectangle's
// position and size apart, which leaves one-pixel gaps between rectangles that share an edge
// (the seams of a 9-slice, rows of tiles).
SDL_FRect Snapped(float x, float y, float w, float h) {
  float x0 = std::round(x), y0 = std::round(y), x1 = std::round(x + w), y1 = std::round(y + h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// A software renderer stretches with a truncated position and size: the logical value that lands
// on output pixel `o` (or spans `o` pixels).
float LandsOn(int o, float scale) {
  return (static_cast<float>(o) + (o < 0 ? -0.5f : 0.5f)) / scale;
}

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

// Pixels that are written whole as soon as they are made (a converted or resampled picture) are
// not cleared first: a large copy would be written twice.
template <class T>
struct Unfilled : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Unfilled<U>;
  };
  Unfilled() = default;
  template <class U>
  Unfilled(const Unfilled<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// An offscreen frame's pixels mapped by us, zero as mapped, on 2 MB boundaries and marked for
// large pages (a 1080x1920 frame fits four). Empty where mapping fails: SDL allocates then.
struct FramePages {
  void* at = nullptr;
  size_t bytes = 0;
  static FramePages Map(size_t need) {
    FramePages f;
#if defined(__linux__)
    constexpr size_t kLarge = size_t(2) << 20;
    const size_t bytes = (need + kLarge - 1) & ~(kLarge - 1);
    // Mapped with room to start on a boundary; what lies outside is given back.
    void* raw = mmap(nullptr, bytes + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return f;
    const uintptr_t base = reinterpret_cast<uintptr_t>(raw), aligned = (base + kLarge - 1) & ~uintptr_t(kLarge - 1);
    if (aligned > base) munmap(raw, aligned - base);
    if (const size_t tail = base + bytes + kLarge - (aligned + bytes); tail > 0)
      munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    f.at = reinterpret_cast<void*>(aligned);
    f.bytes = bytes;
    madvise(f.at, bytes, MADV_HUGEPAGE);  // a hint: small pages where there are no large ones
#else
    (void)need;
#endif
    return f;
  }
  void Unmap() {
#if defined(__linux__)
    if (at) munmap(at, bytes);
#endif
    at = nullptr;
    bytes = 0;
  }
};

// --- renderer ------------------------------------------------------------------------------------

class SdlRenderer : public Renderer {
  struct Tex;
  struct Queued;

 public:
  SdlRenderer(SDL_Window* window, SDL_Surface* surface, SDL_Renderer* r, int32_t w, int32_t h)
      : window_(window), surface_(surface), r_(r), w_(w), h_(h) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  }
  ~SdlRenderer() override {
    queue_.clear();
    for (auto& [id, t] : textures_) t.Forget();
    for (auto& [key, t] : fitted_) t.Forget();
    for (SDL_Texture* t : {layerTex_, markTex_, composedTex_, target_})
      if (t) SDL_DestroyTexture(t);
    if (r_) SDL_DestroyRenderer(r_);
    if (surface_) SDL_FreeSurface(surface_);
    framePages.Unmap();  // after the surface that points into them
    if (window_) {
      SDL_DestroyWindow(window_);
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
  }

  bool ownBlits = true;   // false: SDL blits everything (see CreateOffscreen)
  FramePages framePages;  // the offscreen frame's pixels, when they are our own mapping

  int32_t width() const override { return w_; }
  int32_t height() const override { return h_; }

  void Begin(Color c) override {
    Flush();
    StartFrame();
    wholeFrame_ = true;
    SDL_RenderSetClipRect(r_, nullptr);
    hasClip_ = false;
    mode_ = Mode::Normal;
    markCount_ = skipCount_ = 0;
    SDL_SetRenderDrawColor(r_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    // The clear waits with our pictures: what the frame's background covers is not cleared first.
    if (SDL_Surface* frame = DirectSurface())
      return QueueFill(frame, {0, 0, frame->w, frame->h},
                       SDL_MapRGBA(frame->format, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)));
    SDL_RenderClear(r_);
  }

  // A surface keeps its pixels; a window drawn by the GPU gets its frame from a target texture,
  // since what it showed is gone once presented.
  bool keepsPicture() const override { return surface_ || software_ || target_; }

  void BeginArea(const Rect& area, Color c) override {
    Flush();
    StartFrame();
    shownAreas_.push_back(area);
    SDL_Rect rc = ScaledClip({static_cast<int>(std::floor(area.x)), static_cast<int>(std::floor(area.y)),
                              static_cast<int>(std::ceil(area.width)), static_cast<int>(std::ceil(area.height))});
    SDL_RenderSetClipRect(r_, &rc);
    hasClip_ = true;
    clip_ = rc;
    mode_ = Mode::Normal;
    markCount_ = skipCount_ = 0;
    // On the frame's own surface the area is cleared here: SDL's fill writes past the cache,
    // and the draws that follow read those pixels straight back. The same pixels SDL fills: the
    // rectangle's numbers scaled and cut to whole pixels.
    if (SDL_Surface* frame = DirectSurface()) {
      Flush();              // what our blitter still holds lands first,
      SDL_RenderFlush(r_);  // and what SDL still holds
      const SDL_Rect at = Intersect(
          {static_cast<int>(static_cast<float>(rc.x) * scaleX_), static_cast<int>(static_cast<float>(rc.y) * scaleY_),
           static_cast<int>(static_cast<float>(rc.w) * scaleX_), static_cast<int>(static_cast<float>(rc.h) * scaleY_)},
          {0, 0, frame->w, frame->h});
      const uint32_t pixel = SDL_MapRGBA(frame->format, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
      for (int y = at.y; y < at.y + at.h; ++y)
        std::fill_n(
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame->pixels) + size_t(y) * size_t(frame->pitch)) + at.x,
            at.w, pixel);
      return;
    }
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    SDL_RenderFillRect(r_, &rc);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  }

  void DrawTriangles(const Texture2D* texture, const std::vector<RenderVertex>& vs,
                     const std::vector<int32_t>& idx) override {
    if (vs.empty() || idx.empty()) return;
    if (Recording()) {
      Cmd& c = Record(Cmd::Kind::Triangles, texture, {}, {}, {});
      c.verts = vs;
      c.idx = idx;
      return;
    }
    Flush();
    SDL_Texture* tex = texture ? Upload(*texture) : nullptr;
    verts_.resize(vs.size());
    for (size_t i = 0; i < vs.size(); ++i) {
      const auto& v = vs[i];
      verts_[i].position = {v.x, v.y};
      verts_[i].color = {Byte(v.color.r), Byte(v.color.g), Byte(v.color.b), Byte(v.color.a)};
      verts_[i].tex_coord = {v.u, v.v};
    }
    SDL_RenderGeometry(r_, tex, verts_.data(), static_cast<int>(verts_.size()), idx.data(),
                       static_cast<int>(idx.size()));
  }

  void FillRect(const Rect& rc, Color c) override {
    if (Recording()) {
      Record(Cmd::Kind::Fill, nullptr, rc, {}, c);
      return;
    }
    SDL_FRect fr = Snapped(rc.x, rc.y, rc.width, rc.height);
    bool opaque = Byte(c.a) == 255;
    // An opaque fill on unscaled whole pixels waits with our pictures (SDL would fill the same
    // rectangle within the same clip).
    if (opaque && fr.w >= 1 && fr.h >= 1 && scaleX_ == 1 && scaleY_ == 1)
      if (SDL_Surface* frame = DirectSurface(); frame && !Viewported()) {
        SDL_Rect r{static_cast<int>(fr.x), static_cast<int>(fr.y), static_cast<int>(fr.w), static_cast<int>(fr.h)};
        return QueueFill(frame, Intersect(r, FrameArea(frame)),
                         SDL_MapRGBA(frame->format, Byte(c.r), Byte(c.g), Byte(c.b), 255));
      }
    // A see-through one (a guide's dim) too, blended as SDL blends a fill onto ARGB pixels.
    if (!opaque && fr.w >= 1 && fr.h >= 1 && scaleX_ == 1 && scaleY_ == 1)
      if (SDL_Surface* frame = DirectSurface();
          frame && !Viewported() && frame->format->format == SDL_PIXELFORMAT_ARGB8888) {
        const uint32_t a = Byte(c.a);
        if (a == 0) return;
        auto mul = [a](uint32_t v) { return v * a / 255; };
        SDL_Rect r{static_cast<int>(fr.x), static_cast<int>(fr.y), static_cast<int>(fr.w), static_cast<int>(fr.h)};
        return QueueFill(frame, Intersect(r, FrameArea(frame)),
                         a << 24 | mul(Byte(c.r)) << 16 | mul(Byte(c.g)) << 8 | mul(Byte(c.b)), true);
      }
    Flush();
    if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    SDL_RenderFillRectF(r_, &fr);
    if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  }

  void DrawTexturedRect(const Texture2D* texture, const Rect& rc, const Rect& uv, Color c) override {
    if (Recording()) {
      Record(Cmd::Kind::Textured, texture, rc, uv, c);
      return;
    }
    if (!texture || texture->width() <= 0 || texture->height() <= 0)
      return Renderer::DrawTexturedRect(texture, rc, uv, c);
    SDL_Rect src;
    int ox0 = 0, oy0 = 0;
    bool exact = false;
    Tex* slot = nullptr;
    SDL_Surface* frame = DirectSurface();
    if (!Picture(*texture, rc, uv, slot, src, ox0, oy0, exact, frame != nullptr)) return;
    if (!slot) return Renderer::DrawTexturedRect(texture, rc, uv, c);
    // White and opaque at its own size on the frame's own surface: our blitter, which copies
    // each row's opaque run and blends only what lies outside it.
    if (exact && !slot->px.empty() && frame) {
      if (c.r >= 1.0f && c.g >= 1.0f && c.b >= 1.0f && c.a >= 1.0f) return Blit(frame, *slot, src, ox0, oy0);
      // Tinted or faded (a label in its colour): SDL's modulating blend, done here.
      return Blit(frame, *slot, src, ox0, oy0, Mod{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)});
    }
    Flush();
    SDL_Texture* tex = Sdl(*slot);
    if (!tex) return Renderer::DrawTexturedRect(texture, rc, uv, c);
    SDL_FRect dst = Snapped(rc.x, rc.y, rc.width, rc.height);
    float sy = dst.h / static_cast<float>(src.h);
    // Where source rows [from, to) land.
    auto place = [&](int from, int to) {
      if (exact)
        return SDL_FRect{LandsOn(ox0, scaleX_), LandsOn(oy0 + from - src.y, scaleY_), LandsOn(src.w, scaleX_),
                         LandsOn(to - from, scaleY_)};
      return Snapped(dst.x, dst.y + static_cast<float>(from - src.y) * sy, dst.w, static_cast<float>(to - from) * sy);
    };
    SDL_SetTextureColorMod(tex, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(tex, Byte(c.a));
    // Where the picture is opaque (the inside of a panel, the middle of a 9-slice) it is copied
    // instead of blended: most of the pixels of a board are such.
    bool solid = Byte(c.a) == 255;
    if (solid && slot->Opaque(src)) {
      SDL_FRect d = place(src.y, src.y + src.h);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
      SDL_RenderCopyF(r_, tex, &src, &d);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      return;
    }
    // A picture with see-through edges (rounded corners) and an opaque middle band: the band is
    // copied, the rest blended, each edge band reaching one texel into the middle so no row of
    // the output is left out between them.
    int b0 = std::max(slot->bandY0, src.y), b1 = std::min(slot->bandY1, src.y + src.h);
    if (solid && b1 - b0 >= 8) {
      auto rows = [&](int from, int to, SDL_BlendMode mode) {
        if (to <= from) return;
        SDL_Rect sr{src.x, from, src.w, to - from};
        SDL_FRect dr = place(from, to);
        SDL_SetTextureBlendMode(tex, mode);
        SDL_RenderCopyF(r_, tex, &sr, &dr);
      };
      rows(b0, b1, SDL_BLENDMODE_NONE);
      rows(src.y, b0 > src.y ? b0 + 1 : b0, SDL_BLENDMODE_BLEND);
      rows(b1 < src.y + src.h ? b1 - 1 : b1, src.y + src.h, SDL_BLENDMODE_BLEND);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      return;
    }
    SDL_FRect d = place(src.y, src.y + src.h);
    SDL_RenderCopyF(r_, tex, &src, &d);
  }

  // A clip in logical pixels as SDL takes it on a scaled output. SDL scales a rectangle's position
  // and size one number at a time, so where an edge lands depended on the rectangle it belonged to:
  // a page's clip cut to a redrawn area ended a row short of the same clip drawn whole, and the
  // row kept what was drawn there before (a trail under coins flying over a scrolled list). Each
  // edge lands here where the edge itself scales to, whichever rectangle it closes.
  SDL_Rect ScaledClip(SDL_Rect rc) const {
    if ((scaleX_ == 1 && scaleY_ == 1) || rc.w <= 0 || rc.h <= 0) return rc;
    auto landing = [](int v, float s, int& l) {
      const int c = static_cast<int>(std::ceil(static_cast<float>(v) / s));
      for (int t = std::max(0, c - 2); t <= c + 2; ++t)
        if (static_cast<int>(static_cast<float>(t) * s) == v) {
          l = t;
          return true;
        }
      return false;
    };
    auto edges = [&](int from, int size, float s, int& at, int& length) {
      const int o0 = static_cast<int>(static_cast<float>(from) * s),
                o1 = static_cast<int>(static_cast<float>(from + size) * s);
      int a = 0, n = 0;
      if (from < 0 || !landing(o0, s, a) || !landing(o1 - o0, s, n)) return;
      at = a;
      length = n;
    };
    SDL_Rect out = rc;
    edges(rc.x, rc.w, scaleX_, out.x, out.w);
    edges(rc.y, rc.h, scaleY_, out.y, out.h);
    return out;
  }

  void SetClip(const Rect* clip) override {
    if (!clip) {
      hasClip_ = false;
      SDL_RenderSetClipRect(r_, nullptr);
      return;
    }
    SDL_Rect rc{static_cast<int>(std::floor(clip->x)), static_cast<int>(std::floor(clip->y)),
                std::max(0, static_cast<int>(std::ceil(clip->width))),
                std::max(0, static_cast<int>(std::ceil(clip->height)))};
    rc = ScaledClip(rc);
    if (rc.w == 0 || rc.h == 0) rc = {-10, -10, 1, 1};  // nothing visible (an empty rect would mean no clip)
    hasClip_ = true;
    clip_ = rc;
    SDL_RenderSetClipRect(r_, &rc);
  }

  // --- hole masking ------------------------------------------------------------------------------

  // Hole masking: marks and skipping draws are recorded, then composed (ComposeSkip).
  bool supportsStencil() const override { return true; }
  void BeginStencilMark() override { mode_ = Mode::Mark; }
  void EndStencilMark() override { mode_ = Mode::Normal; }
  void BeginStencilSkip() override {
    mode_ = Mode::Skip;
    skipCount_ = 0;
  }
  void EndStencilSkip() override {
    mode_ = Mode::Normal;
    Flush();
    ComposeSkip();
  }
  void ClearStencil() override { markCount_ = 0; }

  void Present() override {
    Flush();
    TrimStores();
    if (!window_) return;
    if (target_) {
      SDL_SetRenderTarget(r_, nullptr);
      SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
      SDL_RenderClear(r_);
      SDL_RenderCopy(r_, target_, nullptr, nullptr);
    }
    // A software window shows the redrawn areas alone when the whole frame was not drawn.
    if (software_ && !wholeFrame_ && !shownAreas_.empty() && ShowAreas()) {
      shownAreas_.clear();
      return;
    }
    shownAreas_.clear();
    wholeFrame_ = false;
    SDL_RenderPresent(r_);
  }

  void End() override {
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
  void TrimStores() {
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

  void TrimFitted() {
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

  bool SavePng(const std::string& path) override {
    Flush();
    SDL_Surface* shot = surface_;
    bool owned = false;
    if (!shot) {
      // A window holds its own pixel size, not the logical frame: read it whole, then scale it to
      // the logical size so a screenshot is the same size in a window as offscreen.
      int ow = w_, oh = h_;
      if (target_)
        SDL_SetRenderTarget(r_, target_);  // the frame, at the logical size
      else
        SDL_GetRendererOutputSize(r_, &ow, &oh);
      SDL_Surface* raw = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, SDL_PIXELFORMAT_RGBA32);
      if (!raw) return false;
      SDL_Rect viewport;
      SDL_RenderGetViewport(r_, &viewport);
      SDL_RenderSetViewport(r_, nullptr);
      float sx = 1, sy = 1;
      SDL_RenderGetScale(r_, &sx, &sy);
      SDL_RenderSetScale(r_, 1, 1);
      SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, raw->pixels, raw->pitch);
      SDL_RenderSetScale(r_, sx, sy);
      SDL_RenderSetViewport(r_, &viewport);
      if (ow == w_ && oh == h_) {
        shot = raw;
      } else {
        shot = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
        if (!shot) {
          SDL_FreeSurface(raw);
          return false;
        }
        SDL_SetSurfaceBlendMode(raw, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(raw, nullptr, shot, nullptr);
        SDL_FreeSurface(raw);
      }
      owned = true;
    }
    std::vector<unsigned char> png;
    int rc = render_detail::EncodePng(shot, png);
    if (owned) SDL_FreeSurface(shot);
    if (rc != 0) {
      Debug::LogError("Screenshot: can't encode '" + path + "'");
      return false;
    }
    return WriteWhole(path, png);
  }

  Color ReadPixel(int32_t x, int32_t y) override {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return Color::clear();
    Flush();
    uint8_t p[4] = {0, 0, 0, 0};
    if (surface_) {
      SDL_LockSurface(surface_);
      const uint8_t* src = static_cast<const uint8_t*>(surface_->pixels) + size_t(y) * surface_->pitch + size_t(x) * 4;
      uint32_t px;
      std::memcpy(&px, src, 4);
      SDL_GetRGBA(px, surface_->format, &p[0], &p[1], &p[2], &p[3]);
      SDL_UnlockSurface(surface_);
    } else {
      SDL_Rect rc{x, y, 1, 1};
      if (target_) SDL_SetRenderTarget(r_, target_);
      SDL_RenderReadPixels(r_, &rc, SDL_PIXELFORMAT_RGBA32, p, 4);
    }
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }

  // Window events become queued input; closing the window asks the runtime to quit.
  bool windowed() const override { return window_ != nullptr; }
  bool TakePictureLost() override {
    bool lost = pictureLost_;
    pictureLost_ = false;
    return lost;
  }

  void PumpEvents() override {
    Flush();  // a resized window gets a new surface
    if (window_) SyncTextInput();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          if (Runtime* rt = Runtime::Current()) rt->RequestQuit();
          break;
        case SDL_MOUSEMOTION:
          Input::QueueMouseMove({static_cast<float>(e.motion.x), static_cast<float>(h_ - e.motion.y)});
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          int b = e.button.button == SDL_BUTTON_LEFT ? 0 : (e.button.button == SDL_BUTTON_RIGHT ? 1 : 2);
          Input::QueueMouseMove({static_cast<float>(e.button.x), static_cast<float>(h_ - e.button.y)});
          Input::QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
          break;
        }
        case SDL_MOUSEWHEEL:
          Input::QueueScroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (e.key.repeat) break;
          if (KeyCode k = FromSdlKey(e.key.keysym.sym); k != KeyCode::None) Input::QueueKey(k, e.type == SDL_KEYDOWN);
          break;
        case SDL_TEXTINPUT:
          Input::QueueText(e.text.text);
          break;
        case SDL_APP_LOWMEMORY:
          if (Runtime* rt = Runtime::Current()) rt->LowMemory();
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
              e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
            pictureLost_ = true;
          if (Runtime* rt = Runtime::Current()) {
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) rt->SetFocus(true);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) rt->SetFocus(false);
          }
          break;
        default:
          break;
      }
    }
  }

 private:
  // One recorded draw call (output pixels).
  struct Cmd {
    enum class Kind { Triangles, Fill, Textured } kind = Kind::Fill;
    const Texture2D* tex = nullptr;
    Rect rect, uv;
    Color color;
    std::vector<RenderVertex> verts;
    std::vector<int32_t> idx;
  };
  enum class Mode { Normal, Mark, Skip };

  bool Recording() const { return mode_ != Mode::Normal; }

  // Slots are reused from frame to frame, so a steady hole allocates nothing once warm.
  Cmd& Record(Cmd::Kind kind, const Texture2D* tex, const Rect& r, const Rect& uv, Color c) {
    std::vector<Cmd>& list = mode_ == Mode::Mark ? marks_ : skips_;
    size_t& n = mode_ == Mode::Mark ? markCount_ : skipCount_;
    if (n == list.size()) list.emplace_back();
    Cmd& cmd = list[n++];
    cmd.kind = kind;
    cmd.tex = tex;
    cmd.rect = r;
    cmd.uv = uv;
    cmd.color = c;
    return cmd;
  }

  static SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }

  // Whole pixels covered by the first `n` commands (empty when none).
  static SDL_Rect Bounds(const std::vector<Cmd>& list, size_t n) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    auto add = [&](float x, float y) {
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    };
    for (size_t i = 0; i < n; ++i) {
      const Cmd& c = list[i];
      if (c.kind == Cmd::Kind::Triangles) {
        for (const RenderVertex& v : c.verts) add(v.x, v.y);
      } else {
        add(c.rect.xMin(), c.rect.yMin());
        add(c.rect.xMax(), c.rect.yMax());
      }
    }
    if (x1 < x0) return {0, 0, 0, 0};
    int ix0 = static_cast<int>(std::floor(x0)), iy0 = static_cast<int>(std::floor(y0));
    return {ix0, iy0, static_cast<int>(std::ceil(x1)) - ix0, static_cast<int>(std::ceil(y1)) - iy0};
  }

  // Draws the recorded commands again, moved by (-dx, -dy).
  void Replay(const std::vector<Cmd>& list, size_t n, int dx, int dy) {
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    for (size_t i = 0; i < n; ++i) {
      const Cmd& c = list[i];
      if (c.kind == Cmd::Kind::Triangles) {
        moved_ = c.verts;
        for (RenderVertex& v : moved_) {
          v.x -= fx;
          v.y -= fy;
        }
        DrawTriangles(c.tex, moved_, c.idx);
      } else {
        Rect r(c.rect.x - fx, c.rect.y - fy, c.rect.width, c.rect.height);
        if (c.kind == Cmd::Kind::Fill)
          FillRect(r, c.color);
        else
          DrawTexturedRect(c.tex, r, c.uv, c.color);
      }
    }
  }

  // A target texture of at least w x h (grown, never shrunk).
  bool EnsureTarget(SDL_Texture*& tex, int& tw, int& th, int w, int h, int access) {
    if (tex && tw >= w && th >= h) return true;
    if (tex) SDL_DestroyTexture(tex);
    tw = std::max(tw, w);
    th = std::max(th, h);
    tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, access, tw, th);
    if (!tex) {
      tw = th = 0;
      return false;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return true;
  }

  // Draws the recorded skipping commands where no mark is: plainly outside the marks' bounds,
  // and inside them through two small target textures (the layer and its marks) whose alphas
  // are combined on the CPU, since SDL's software renderer has no blend mode for it.
  void ComposeSkip() {
    if (skipCount_ == 0) return;
    if ((scaleX_ != 1 || scaleY_ != 1) && ComposeSkipScaled()) return;
    SDL_Rect area{0, 0, w_, h_};
    if (hasClip_) area = Intersect(area, clip_);
    SDL_Rect sb = Intersect(Bounds(skips_, skipCount_), area);
    if (sb.w <= 0 || sb.h <= 0) return;
    SDL_Rect mb = markCount_ ? Intersect(Bounds(marks_, markCount_), sb) : SDL_Rect{0, 0, 0, 0};
    if (mb.w <= 0 || mb.h <= 0) {
      Replay(skips_, skipCount_, 0, 0);
      return;
    }
    const SDL_Rect bands[4] = {
        {sb.x, sb.y, sb.w, mb.y - sb.y},
        {sb.x, mb.y + mb.h, sb.w, sb.y + sb.h - (mb.y + mb.h)},
        {sb.x, mb.y, mb.x - sb.x, mb.h},
        {mb.x + mb.w, mb.y, sb.x + sb.w - (mb.x + mb.w), mb.h},
    };
    for (const SDL_Rect& b : bands) {
      if (b.w <= 0 || b.h <= 0) continue;
      SDL_RenderSetClipRect(r_, &b);
      Replay(skips_, skipCount_, 0, 0);
    }
    ComposeInside(mb);
    SDL_RenderSetClipRect(r_, hasClip_ ? &clip_ : nullptr);
  }

  // ComposeSkip on a scaled software window. SDL scales a clip one number at a time, so bands
  // cut in logical pixels left a row between a band and the hole's square undimmed, or reached past
  // the redrawn area and dimmed what lay beyond it twice. Here the bands and the square are cut in
  // output pixels and handed to SDL as the logical rectangles that land on them. False (nothing
  // drawn) when some output edge has no logical rectangle landing on it.
  bool ComposeSkipScaled() {
    SDL_Surface* frame = software_ ? DirectSurface() : nullptr;
    if (!frame) return false;
    const float sx = scaleX_, sy = scaleY_;
    auto cover = [&](const SDL_Rect& l) {
      const int x0 = static_cast<int>(std::floor(static_cast<float>(l.x) * sx)),
                y0 = static_cast<int>(std::floor(static_cast<float>(l.y) * sy));
      const int x1 = static_cast<int>(std::ceil(static_cast<float>(l.x + l.w) * sx)),
                y1 = static_cast<int>(std::ceil(static_cast<float>(l.y + l.h) * sy));
      return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    };
    auto landing = [](int v, float s, int& l) {
      const int c = static_cast<int>(std::ceil(static_cast<float>(v) / s));
      for (int t = std::max(0, c - 2); t <= c + 2; ++t)
        if (static_cast<int>(static_cast<float>(t) * s) == v) {
          l = t;
          return true;
        }
      return false;
    };
    auto logical = [&](const SDL_Rect& o, SDL_Rect& l) {
      return landing(o.x, sx, l.x) && landing(o.y, sy, l.y) && landing(o.w, sx, l.w) && landing(o.h, sy, l.h);
    };
    SDL_Rect area{0, 0, frame->w, frame->h};
    if (hasClip_)
      area = Intersect(
          area,
          {static_cast<int>(static_cast<float>(clip_.x) * sx), static_cast<int>(static_cast<float>(clip_.y) * sy),
           static_cast<int>(static_cast<float>(clip_.w) * sx), static_cast<int>(static_cast<float>(clip_.h) * sy)});
    const SDL_Rect sb = Intersect(cover(Bounds(skips_, skipCount_)), area);
    if (sb.w <= 0 || sb.h <= 0) return true;
    const SDL_Rect mb = markCount_ ? Intersect(cover(Bounds(marks_, markCount_)), sb) : SDL_Rect{0, 0, 0, 0};
    SDL_Rect parts[5];
    size_t n = 0;
    if (mb.w <= 0 || mb.h <= 0) {
      parts[n++] = sb;
    } else {
      const SDL_Rect bands[4] = {
          {sb.x, sb.y, sb.w, mb.y - sb.y},
          {sb.x, mb.y + mb.h, sb.w, sb.y + sb.h - (mb.y + mb.h)},
          {sb.x, mb.y, mb.x - sb.x, mb.h},
          {mb.x + mb.w, mb.y, sb.x + sb.w - (mb.x + mb.w), mb.h},
      };
      for (const SDL_Rect& b : bands)
        if (b.w > 0 && b.h > 0) parts[n++] = b;
    }
    SDL_Rect logicalParts[5], square{};
    for (size_t i = 0; i < n; ++i)
      if (!logical(parts[i], logicalParts[i])) return false;
    const bool hole = mb.w > 0 && mb.h > 0;
    if (hole && !logical(mb, square)) return false;
    for (size_t i = 0; i < n; ++i) {
      SDL_RenderSetClipRect(r_, &logicalParts[i]);
      Replay(skips_, skipCount_, 0, 0);
    }
    if (hole) ComposeInside(square);
    SDL_RenderSetClipRect(r_, hasClip_ ? &clip_ : nullptr);
    return true;
  }

  // ComposeInside on the CPU for a software renderer, when the layer holds plain fills and
  // white pictures and the marks pictures (what a guide's dim and its hole are): no target
  // textures, no read-back, nothing SDL allocates. Where our blitter may write the frame the
  // layer is made at output size and laid on it directly; elsewhere it is made at the frame's
  // logical size and SDL draws it. False when the lists hold something else.
  bool ComposeOnCpu(const SDL_Rect& b) {
    if (!software_) return false;
    for (size_t i = 0; i < skipCount_; ++i) {
      const Cmd& c = skips_[i];
      if (c.kind == Cmd::Kind::Triangles ||
          (c.kind == Cmd::Kind::Textured && !(c.color.r >= 1 && c.color.g >= 1 && c.color.b >= 1 && c.color.a >= 1)))
        return false;
    }
    for (size_t i = 0; i < markCount_; ++i)
      if (marks_[i].kind == Cmd::Kind::Triangles || marks_[i].color.a < 1) return false;
    SDL_Surface* frame = DirectSurface();
    const float sx = scaleX_, sy = scaleY_;
    if (!frame) scaleX_ = scaleY_ = 1;  // drawn by SDL: the layer in logical pixels, as a target texture was
    // The layer's place in the pixels it is made in, cut to whole pixels as SDL cuts a clip.
    const SDL_Rect at{
        static_cast<int>(static_cast<float>(b.x) * scaleX_), static_cast<int>(static_cast<float>(b.y) * scaleY_),
        static_cast<int>(static_cast<float>(b.w) * scaleX_), static_cast<int>(static_cast<float>(b.h) * scaleY_)};
    // A steady guide's dim and hole compose the same layer each frame: it is made once, over all
    // the hole's square the frame shows (a partial redraw blends only its part of it), and made
    // again when a draw of the dim or the hole changes.
    SDL_Rect whole = at;
    if (frame) {
      auto cover = [&](const SDL_Rect& l) {
        const int x0 = static_cast<int>(std::floor(static_cast<float>(l.x) * scaleX_)),
                  y0 = static_cast<int>(std::floor(static_cast<float>(l.y) * scaleY_));
        const int x1 = static_cast<int>(std::ceil(static_cast<float>(l.x + l.w) * scaleX_)),
                  y1 = static_cast<int>(std::ceil(static_cast<float>(l.y + l.h) * scaleY_));
        return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
      };
      whole = Intersect(Intersect(cover(Bounds(marks_, markCount_)), cover(Bounds(skips_, skipCount_))),
                        {0, 0, frame->w, frame->h});
      if (!Inside(at, whole)) whole = at;
    }
    const bool kept = frame && composed_.Holds(whole, scaleX_, scaleY_, skips_, skipCount_, marks_, markCount_);
    const SDL_Rect local{0, 0, whole.w, whole.h};
    auto draw = [&](const std::vector<Cmd>& list, size_t n, std::vector<uint32_t>& px, bool alphaOnly) {
      if (kept) return true;
      const SDL_Rect at = whole;
      px.assign(size_t(std::max(0, at.w)) * size_t(std::max(0, at.h)), 0u);
      for (size_t i = 0; i < n; ++i) {
        const Cmd& c = list[i];
        if (c.kind == Cmd::Kind::Fill) {
          SDL_FRect f = Snapped(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
          SDL_Rect fr{static_cast<int>(f.x * scaleX_) - at.x, static_cast<int>(f.y * scaleY_) - at.y,
                      static_cast<int>(f.w * scaleX_), static_cast<int>(f.h * scaleY_)};
          FillOver(px.data(), at.w, Intersect(fr, local), c.color);
          continue;
        }
        if (!c.tex || c.tex->width() <= 0 || c.tex->height() <= 0) continue;
        Tex* slot = nullptr;
        SDL_Rect src;
        int ox0 = 0, oy0 = 0;
        bool exact = false;
        if (!Picture(*c.tex, c.rect, c.uv, slot, src, ox0, oy0, exact, true)) continue;
        if (!slot || !exact || slot->px.empty()) return false;
        if (alphaOnly)
          MarkAlpha(px.data(), at.w, local, *slot, src, ox0 - at.x, oy0 - at.y);
        else
          Blit(px.data(), at.w, local, *slot, src, ox0 - at.x, oy0 - at.y);
      }
      return true;
    };
    const bool ok =
        at.w > 0 && at.h > 0 && draw(skips_, skipCount_, cpuLayer_, false) && draw(marks_, markCount_, cpuMarks_, true);
    scaleX_ = sx;
    scaleY_ = sy;
    if (!ok) {
      composed_.Forget();
      return at.w <= 0 || at.h <= 0;
    }
    // Take away what the marks cover.
    if (!kept) {
      for (size_t i = 0; i < cpuLayer_.size(); ++i) {
        const uint32_t p = cpuLayer_[i], a = p >> 24, keep = 255u - (cpuMarks_[i] >> 24);
        cpuLayer_[i] = a == 0 || keep == 0 ? 0u : ((a * keep + 127u) / 255u) << 24 | (p & 0x00ffffffu);
      }
      if (frame)
        composed_.Note(whole, scaleX_, scaleY_, skips_, skipCount_, marks_, markCount_);
      else
        composed_.Forget();
    }
    if (frame) {
      // Within the frame's clip (SDL's own clip is still on the last band around the hole).
      SDL_Rect area = Intersect({0, 0, frame->w, frame->h}, at);
      if (hasClip_)
        area = Intersect(
            area,
            {static_cast<int>(static_cast<float>(clip_.x) * sx), static_cast<int>(static_cast<float>(clip_.y) * sy),
             static_cast<int>(static_cast<float>(clip_.w) * sx), static_cast<int>(static_cast<float>(clip_.h) * sy)});
      SDL_RenderFlush(r_);
      for (int y = area.y; y < area.y + area.h; ++y) {
        const uint32_t* s = cpuLayer_.data() + size_t(y - whole.y) * size_t(whole.w) - whole.x;
        uint32_t* d =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame->pixels) + size_t(y) * size_t(frame->pitch));
        BlendSpan(s, d, area.x, area.x + area.w);
      }
      return true;
    }
    layerPx_.resize(cpuLayer_.size() * 4);  // the texture wants RGBA bytes
    for (size_t i = 0; i < cpuLayer_.size(); ++i) {
      const uint32_t p = cpuLayer_[i];
      uint8_t* o = &layerPx_[i * 4];
      o[0] = static_cast<uint8_t>(p >> 16);
      o[1] = static_cast<uint8_t>(p >> 8);
      o[2] = static_cast<uint8_t>(p);
      o[3] = static_cast<uint8_t>(p >> 24);
    }
    if (!EnsureTarget(composedTex_, composedW_, composedH_, b.w, b.h, SDL_TEXTUREACCESS_STREAMING)) return false;
    SDL_UpdateTexture(composedTex_, &local, layerPx_.data(), b.w * 4);
    SDL_RenderSetClipRect(r_, &b);
    SDL_RenderCopy(r_, composedTex_, &local, &b);
    return true;
  }

  // The alpha of a picture's `src` part laid over the alphas kept in the top bytes of `to` (what
  // marks cover adds up: a + b - ab, rounded).
  static void MarkAlpha(uint32_t* to, int pitch, const SDL_Rect& area, const Tex& t, const SDL_Rect& src, int dx,
                        int dy) {
    const int x0 = std::max(dx, area.x), x1 = std::min(dx + src.w, area.x + area.w);
    const int y0 = std::max(dy, area.y), y1 = std::min(dy + src.h, area.y + area.h);
    for (int y = y0; y < y1; ++y) {
      const size_t sy = size_t(src.y + (y - dy));
      const uint32_t* s = t.narrow ? nullptr : t.px.data() + sy * size_t(t.w) + (src.x - dx);
      uint32_t* d = to + ptrdiff_t(y) * pitch;
      for (int x = x0; x < x1; ++x) {
        const uint32_t a = (s ? s[x] : t.px[sy]) >> 24, m = d[x] >> 24;
        d[x] = (m + a - (m * a + 127) / 255) << 24;
      }
    }
  }

  // A colour laid over ARGB pixels (straight alpha, as a layer that starts see-through needs).
  static void FillOver(uint32_t* px, int pitch, const SDL_Rect& r, Color c) {
    const uint32_t sa = Byte(c.a), sr = Byte(c.r), sg = Byte(c.g), sb = Byte(c.b);
    if (sa == 0 || r.w <= 0 || r.h <= 0) return;
    for (int y = r.y; y < r.y + r.h; ++y) {
      uint32_t* row = px + ptrdiff_t(y) * pitch;
      for (int x = r.x; x < r.x + r.w; ++x) {
        const uint32_t d = row[x], da = d >> 24;
        if (da == 0 || sa == 255) {
          row[x] = sa << 24 | sr << 16 | sg << 8 | sb;
          continue;
        }
        const uint32_t keep = da * (255 - sa), oa = sa * 255 + keep;
        auto mix = [&](uint32_t s, uint32_t dc) { return (s * sa * 255 + dc * keep + oa / 2) / oa; };
        row[x] =
            ((oa + 127) / 255) << 24 | mix(sr, d >> 16 & 255) << 16 | mix(sg, d >> 8 & 255) << 8 | mix(sb, d & 255);
      }
    }
  }

  void ComposeInside(const SDL_Rect& b) {
    Flush();  // the bands around the hole are drawn first
    if (ComposeOnCpu(b)) return;
    if (!EnsureTarget(layerTex_, layerW_, layerH_, b.w, b.h, SDL_TEXTUREACCESS_TARGET) ||
        !EnsureTarget(markTex_, markW_, markH_, b.w, b.h, SDL_TEXTUREACCESS_TARGET) ||
        !EnsureTarget(composedTex_, composedW_, composedH_, b.w, b.h, SDL_TEXTUREACCESS_STREAMING)) {
      SDL_RenderSetClipRect(r_, &b);
      Replay(skips_, skipCount_, 0, 0);  // unmasked rather than missing
      return;
    }
    const float sx = scaleX_, sy = scaleY_;
    const SDL_Rect local{0, 0, b.w, b.h};
    auto drawInto = [&](SDL_Texture* target, const std::vector<Cmd>& list, size_t n, std::vector<uint8_t>& px) {
      into_ = target == layerTex_ ? 0 : 1;
      SDL_SetRenderTarget(r_, target);
      scaleX_ = scaleY_ = 1;  // a target has no logical scale
      SDL_RenderSetClipRect(r_, &local);
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
      SDL_RenderFillRect(r_, &local);
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
      Replay(list, n, b.x, b.y);
      into_ = -1;
      px.resize(size_t(b.w) * size_t(b.h) * 4);
      SDL_RenderReadPixels(r_, &local, SDL_PIXELFORMAT_RGBA32, px.data(), b.w * 4);
    };
    drawInto(layerTex_, skips_, skipCount_, layerPx_);
    drawInto(markTex_, marks_, markCount_, markPx_);
    SDL_SetRenderTarget(r_, target_);  // the frame's own target, when it has one
    scaleX_ = sx;
    scaleY_ = sy;
    // Blending onto a clear layer leaves colour multiplied by alpha: divide it out, then take
    // away what the marks cover.
    for (size_t i = 0; i < layerPx_.size(); i += 4) {
      uint8_t* p = &layerPx_[i];
      const uint32_t a = p[3], keep = 255u - markPx_[i + 3];
      if (a == 0 || keep == 0) {
        p[0] = p[1] = p[2] = p[3] = 0;
        continue;
      }
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::min(255u, (p[k] * 255u + a / 2) / a));
      p[3] = static_cast<uint8_t>((a * keep + 127u) / 255u);
    }
    SDL_UpdateTexture(composedTex_, &local, layerPx_.data(), b.w * 4);
    SDL_RenderSetClipRect(r_, &b);
    SDL_RenderCopy(r_, composedTex_, &local, &b);
  }

  // --- showing -----------------------------------------------------------------------------------

  // SDL sends text events only between its start and stop of text input (and starts it with the
  // window); it follows what the focused text field asked for.
  static void SyncTextInput() {
    const bool want = Input::textInputActive();
    if (want == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (want)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }

  // Copies the redrawn areas of the window's surface to the screen; false to show it whole.
  bool ShowAreas() {
    int ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ow, &oh);
    if (SDL_RenderFlush(r_) != 0 || ow <= 0 || oh <= 0) return false;
    SDL_Rect viewport;
    SDL_RenderGetViewport(r_, &viewport);
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r_, &sx, &sy);
    windowRects_.clear();
    for (const Rect& a : shownAreas_) {
      int x0 = std::max(0, static_cast<int>(std::floor((a.xMin() + viewport.x) * sx)) - 2);
      int y0 = std::max(0, static_cast<int>(std::floor((a.yMin() + viewport.y) * sy)) - 2);
      int x1 = std::min(ow, static_cast<int>(std::ceil((a.xMax() + viewport.x) * sx)) + 2);
      int y1 = std::min(oh, static_cast<int>(std::ceil((a.yMax() + viewport.y) * sy)) + 2);
      if (x1 > x0 && y1 > y0) windowRects_.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return windowRects_.empty() ||
           SDL_UpdateWindowSurfaceRects(window_, windowRects_.data(), static_cast<int>(windowRects_.size())) == 0;
  }

  void StartFrame() {
    ++frame_;
    // A window drawn by the GPU draws into its target texture, at the logical size.
    if (window_ && !software_) {
      if (!target_ && !targetFailed_) {
        target_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w_, h_);
        if (!target_)
          targetFailed_ = true;
        else
          pictureLost_ = true;
      }
      if (target_) SDL_SetRenderTarget(r_, target_);
    }
    SDL_RenderGetScale(r_, &scaleX_, &scaleY_);
    if (scaleX_ <= 0 || scaleY_ <= 0) scaleX_ = scaleY_ = 1;
  }

  // --- blitter -----------------------------------------------------------------------------------

  static uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

  // The kept picture a textured rectangle is drawn from, and which part of it (`src`); false
  // when nothing shows. A software renderer stretches anew at every draw (through a scratch
  // surface when it also blends): there a picture is drawn 1:1 (`exact`, its top-left on output
  // pixel ox0, oy0) from a copy kept at the size it is shown at. The picture itself is uploaded
  // only when drawn at its own size: a second copy of the pixels would only take memory. `ours`:
  // the draw is laid by our blitter, which also takes copies kept one column wide.
  bool Picture(const Texture2D& texture, const Rect& rc, const Rect& uv, Tex*& slot, SDL_Rect& src, int& ox0, int& oy0,
               bool& exact, bool ours) {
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

  SDL_Texture* Upload(const Texture2D& t) {
    Tex* slot = Slot(t);
    return slot ? Sdl(*slot) : nullptr;
  }

  // The surface our blitter may write the frame on: the offscreen one unscaled, or a software
  // window's own surface when the frame fills it from its top-left (a letterboxed frame is left
  // to SDL); never a target texture. Pixels must be 32-bit with ARGB's colour masks.
  SDL_Surface* DirectSurface() const {
    if (!software_ || !ownBlits || SDL_GetRenderTarget(r_)) return nullptr;
    SDL_Surface* s = surface_;
    if (s) {
      if (scaleX_ != 1 || scaleY_ != 1) return nullptr;
    } else {
      if (!window_) return nullptr;
      SDL_Rect vp;
      SDL_RenderGetViewport(r_, &vp);
      if (vp.x != 0 || vp.y != 0) return nullptr;
      s = SDL_GetWindowSurface(window_);
    }
    if (!s || SDL_MUSTLOCK(s) || !s->pixels || s->format->BytesPerPixel != 4 || s->format->Rmask != 0x00ff0000u ||
        s->format->Gmask != 0x0000ff00u || s->format->Bmask != 0x000000ffu)
      return nullptr;
    return s;
  }

  // The `src` part of `t` with its top-left on output pixel (dx, dy), clipped as SDL clips: the
  // same pixels as SDL's blend of a picture with per-pixel alpha (each channel
  // s*a/256 + d*(255-a)/256 rounded down, alpha a*255/256 + da*(255-a)/256; see-through pixels
  // left alone, opaque ones copied), with each row's opaque run copied whole and its see-through
  // margins skipped.
  // A tint and fade, as SDL's colour and alpha modulation take them (255: none).
  struct Mod {
    uint32_t r = 255, g = 255, b = 255, a = 255;
  };

  // The frame's pixels a draw may write: all of them, or SDL's clip as SDL places a scaled clip
  // in output pixels (each of its numbers cut to a whole pixel).
  SDL_Rect FrameArea(SDL_Surface* frame) const {
    SDL_Rect area{0, 0, frame->w, frame->h};
    if (SDL_RenderIsClipEnabled(r_)) {
      SDL_Rect clip;
      SDL_RenderGetClipRect(r_, &clip);
      clip = {static_cast<int>(static_cast<float>(clip.x) * scaleX_),
              static_cast<int>(static_cast<float>(clip.y) * scaleY_),
              static_cast<int>(static_cast<float>(clip.w) * scaleX_),
              static_cast<int>(static_cast<float>(clip.h) * scaleY_)};
      area = Intersect(area, clip);
    }
    return area;
  }
  bool Viewported() const {
    SDL_Rect vp;
    SDL_RenderGetViewport(r_, &vp);
    return vp.x != 0 || vp.y != 0;
  }

  void Blit(SDL_Surface* frame, const Tex& t, const SDL_Rect& src, int dx, int dy, const Mod* mod = nullptr) {
    const SDL_Rect area = Intersect(FrameArea(frame), {dx, dy, src.w, src.h});
    if (area.w <= 0 || area.h <= 0) return;
    if (queuedOn_ != frame) Flush();
    queuedOn_ = frame;
    Queued& q = queue_.emplace_back();
    q.t = &t;
    q.src = src;
    q.dx = dx;
    q.dy = dy;
    q.area = area;
    q.modded = mod != nullptr;
    if (mod) q.mod = *mod;
  }
  void QueueFill(SDL_Surface* frame, const SDL_Rect& area, uint32_t colour, bool blend = false) {
    if (area.w <= 0 || area.h <= 0) return;
    if (queuedOn_ != frame) Flush();
    queuedOn_ = frame;
    Queued& q = queue_.emplace_back();
    q.t = nullptr;
    q.area = area;
    q.fill = colour;
    q.blend = blend;
  }

  // Output columns of row `y` that draw `q` changes: [a, b).
  static void Showing(const Queued& q, int y, int& a, int& b) {
    a = q.area.x;
    b = q.area.x + q.area.w;
    if (!q.t) return;
    const Tex& t = *q.t;
    const int sy = q.src.y + (y - q.dy);
    if (t.narrow) {
      if ((t.px[size_t(sy)] >> 24) == 0) b = a;
      return;
    }
    const int shift = q.dx - q.src.x;
    const auto& vis = t.visibleRuns[size_t(sy)];
    a = std::max(a, vis.first + shift);
    b = std::min(b, vis.second + shift);
  }

  // The rectangle of the frame that draw `q` makes wholly its own (a plain fill; the rows of a
  // picture that are opaque all across, copied as they are); empty when none.
  static SDL_Rect Owns(const Queued& q) {
    if (!q.t) return q.blend ? SDL_Rect{0, 0, 0, 0} : q.area;
    const Tex& t = *q.t;
    if ((q.modded && q.mod.a != 255) || t.bandY1 <= t.bandY0) return {0, 0, 0, 0};
    return Intersect(q.area, {q.area.x, q.dy + t.bandY0 - q.src.y, q.area.w, t.bandY1 - t.bandY0});
  }
  static bool Inside(const SDL_Rect& in, const SDL_Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
  }

  // Draws what waits: from the last draw back, what later draws make their own is left out of
  // each earlier one (a board's floor hides most of its background, which hides the clear);
  // then, in order, the draws whole or the pieces of them that still show.
  void Flush() {
    if (queue_.empty()) return;
    SDL_Surface* frame = queuedOn_;
    SDL_RenderFlush(r_);  // what SDL still holds lands first
    Uncover();
    Paint(frame);
    queue_.clear();
    queuedOn_ = nullptr;
  }

  // The owned rectangles in the cells `r` touches, each once, that are not gone; `f` returns false
  // to stop.
  template <class F>
  void EachOwned(const SDL_Rect& r, F&& f) {
    ++stamp_;
    const int cx0 = r.x / kCell, cy0 = r.y / kCell;
    const int cx1 = std::min(cellsW_ - 1, (r.x + r.w - 1) / kCell),
              cy1 = std::min(cellsH_ - 1, (r.y + r.h - 1) / kCell);
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx)
        for (uint32_t k : cells_[size_t(cy) * size_t(cellsW_) + size_t(cx)]) {
          Owned& o = owned_[k];
          if (o.gone || o.seen == stamp_) continue;
          o.seen = stamp_;
          if (!f(o)) return;
        }
  }

  void Uncover() {
    pieces_.clear();
    owned_.clear();
    SDL_Surface* frame = queuedOn_;
    cellsW_ = (frame->w + kCell - 1) / kCell;
    cellsH_ = (frame->h + kCell - 1) / kCell;
    if (cells_.size() < size_t(cellsW_) * size_t(cellsH_)) cells_.resize(size_t(cellsW_) * size_t(cellsH_));
    for (auto& c : cells_) c.clear();
    for (size_t i = queue_.size(); i-- > 0;) {
      Queued& q = queue_[i];
      q.first = q.count = 0;
      q.whole = true;
      // The later rectangles that reach into this draw.
      near_.clear();
      bool hidden = false;
      EachOwned(q.area, [&](const Owned& o) {
        const SDL_Rect cut = Intersect(o.r, q.area);
        if (cut.w <= 0 || cut.h <= 0) return true;
        if (Inside(q.area, o.r)) {
          hidden = true;
          return false;
        }
        near_.push_back(cut);
        return true;
      });
      if (hidden) {
        q.whole = false;
        continue;
      }
      if (!near_.empty()) {
        q.whole = false;
        q.first = pieces_.size();
        // Rows top-down; the rectangles over the current row kept in order of their left edges.
        std::sort(near_.begin(), near_.end(), [](const SDL_Rect& l, const SDL_Rect& r) { return l.y < r.y; });
        over_.clear();
        size_t next = 0;
        for (int y = q.area.y; y < q.area.y + q.area.h; ++y) {
          bool changed = false;
          for (; next < near_.size() && near_[next].y <= y; ++next) {
            over_.push_back(near_[next]);
            changed = true;
          }
          over_.erase(std::remove_if(over_.begin(), over_.end(), [y](const SDL_Rect& o) { return o.y + o.h <= y; }),
                      over_.end());
          if (changed)
            std::sort(over_.begin(), over_.end(), [](const SDL_Rect& l, const SDL_Rect& r) { return l.x < r.x; });
          int a, b;
          Showing(q, y, a, b);
          if (b <= a) continue;
          int x = a;
          for (const SDL_Rect& o : over_) {
            if (o.x + o.w <= x) continue;
            if (o.x >= b) break;
            if (o.x > x) pieces_.push_back({y, x, o.x});
            x = std::max(x, o.x + o.w);
            if (x >= b) break;
          }
          if (x < b) pieces_.push_back({y, x, b});
        }
        q.count = pieces_.size() - q.first;
      }
      // What this draw makes its own hides it from those before; rectangles inside it go.
      const SDL_Rect own = Owns(q);
      if (own.w <= 0 || own.h <= 0 || own.w * own.h < kLeastCover) continue;
      bool within = false;
      EachOwned(own, [&](Owned& o) {
        if (Inside(own, o.r))
          within = true;
        else if (Inside(o.r, own))
          o.gone = true;
        return !within;
      });
      if (within || owned_.size() >= kMostOwned) continue;
      owned_.push_back({own, false, 0});
      const uint32_t k = static_cast<uint32_t>(owned_.size() - 1);
      for (int cy = own.y / kCell; cy <= std::min(cellsH_ - 1, (own.y + own.h - 1) / kCell); ++cy)
        for (int cx = own.x / kCell; cx <= std::min(cellsW_ - 1, (own.x + own.w - 1) / kCell); ++cx)
          cells_[size_t(cy) * size_t(cellsW_) + size_t(cx)].push_back(k);
    }
  }

  void Paint(SDL_Surface* frame) {
    uint32_t* to = static_cast<uint32_t*>(frame->pixels);
    const int pitch = frame->pitch / 4;
    for (const Queued& q : queue_) {
      if (q.whole) {
        if (q.t) {
          Blit(to, pitch, q.area, *q.t, q.src, q.dx, q.dy, q.modded ? &q.mod : nullptr);
        } else {
          for (int y = q.area.y; y < q.area.y + q.area.h; ++y) {
            uint32_t* d = to + ptrdiff_t(y) * pitch;
            if (q.blend)
              BlendFillSpan(d, q.area.x, q.area.x + q.area.w, q.fill);
            else
              FillSpan(d, q.area.x, q.area.x + q.area.w, q.fill);
          }
        }
        continue;
      }
      for (size_t k = q.first; k < q.first + q.count; ++k) {
        const Piece& p = pieces_[k];
        uint32_t* d = to + ptrdiff_t(p.y) * pitch;
        if (!q.t) {
          if (q.blend)
            BlendFillSpan(d, p.x0, p.x1, q.fill);
          else
            FillSpan(d, p.x0, p.x1, q.fill);
          continue;
        }
        const Tex& t = *q.t;
        const int sy = q.src.y + (p.y - q.dy);
        if (t.narrow) {
          OneColourSpan(t.px[size_t(sy)], d, p.x0, p.x1, q.modded ? &q.mod : nullptr);
          continue;
        }
        const int shift = q.dx - q.src.x;
        const uint32_t* s = t.px.data() + size_t(sy) * size_t(t.w);
        d += shift;
        const int v0 = p.x0 - shift, v1 = p.x1 - shift;
        if (q.modded) {
          ModulateSpan(s, d, v0, v1, q.mod);
          continue;
        }
        LaySpan(s, d, v0, v1, t.opaqueRuns[size_t(sy)]);
      }
    }
  }

  // SDL's blend of a see-through fill onto ARGB pixels: each channel d*(255-a)/255 (down) plus the
  // fill's own, already weighed by its alpha (`p`: a, r*a/255, g*a/255, b*a/255).
#if defined(__x86_64__)
  // BlendFillSpan eight pixels at a time, the same sums: a guide's dim lies over the whole frame.
  // Leaves `x` at the first pixel not done.
  __attribute__((target("avx2"))) static void BlendFillSpanWide(uint32_t* d, int& x, int to, uint32_t p) {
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
  static bool Wide() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
  }
#endif
  static void BlendFillSpan(uint32_t* d, int from, int to, uint32_t p) {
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
      const uint32_t r = ((dp >> 16) & 255) * inva / 255, g = ((dp >> 8) & 255) * inva / 255,
                     b = (dp & 255) * inva / 255, a = (dp >> 24) * inva / 255;
      d[x] = (a << 24 | r << 16 | g << 8 | b) + p;
    }
  }

  // A row of one colour `p` over output columns [from, to), as the blitter lays a picture.
  static void OneColourSpan(uint32_t p, uint32_t* d, int from, int to, const Mod* mod) {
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
  [[gnu::noinline]] static void ModulatedColourSpan(uint32_t p, uint32_t* d, int from, int to, const Mod& mod) {
    uint32_t same[64];
    std::fill(same, same + 64, p);
    for (int x = from; x < to; x += 64) ModulateSpan(same, d + x, 0, std::min(64, to - x), mod);
  }

  static void FillSpan(uint32_t* d, int from, int to, uint32_t p) {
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
  static void SeeThroughSpan(uint32_t p, uint32_t* d, int from, int to) {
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
  void Blit(SDL_Surface* frame, const Tex& t, const SDL_Rect& src, int dx, int dy, Mod mod) {
    if (mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255) return Blit(frame, t, src, dx, dy);
    Blit(frame, t, src, dx, dy, &mod);
  }

  // The same into ARGB pixels `to` (`pitch` pixels a row), within `area`.
  static void Blit(uint32_t* to, int pitch, const SDL_Rect& area, const Tex& t, const SDL_Rect& src, int dx, int dy,
                   const Mod* mod = nullptr) {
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

  // SDL's blend of a modulated picture: colour and alpha scaled by the tint, colour then
  // weighed by its alpha, laid over with what shows through (each step divided by 255, down).
  static void ModulateSpan(const uint32_t* s, uint32_t* d, int from, int to, const Mod& m) {
    const bool colour = m.r != 255 || m.g != 255 || m.b != 255, fade = m.a != 255;
    int x = from;
#if defined(__SSE2__)
    // Four pixels at a time, the same steps on 16-bit lanes (blue, green, red, alpha); each
    // product of two bytes divided by 255 rounded down as ((v + 1) * 257) >> 16. A tint or
    // alpha of 255 leaves its channel as it is, as skipping the step does.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), k257 = _mm_set1_epi16(257),
                  full = _mm_set1_epi16(255);
    const __m128i tint = _mm_set_epi16(static_cast<short>(m.a), static_cast<short>(m.r), static_cast<short>(m.g),
                                       static_cast<short>(m.b), static_cast<short>(m.a), static_cast<short>(m.r),
                                       static_cast<short>(m.g), static_cast<short>(m.b));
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
  static void LaySpan(const uint32_t* s, uint32_t* d, int v0, int v1, const std::pair<int32_t, int32_t>& run) {
    const int r0 = std::clamp(int(run.first), v0, v1), r1 = std::clamp(int(run.second), r0, v1);
    BlendSpan(s, d, v0, r0);
    if (r1 > r0) std::memcpy(d + r0, s + r0, size_t(r1 - r0) * 4);
    BlendSpan(s, d, r1, v1);
  }
  static void BlendSpan(const uint32_t* s, uint32_t* d, int from, int to) {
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

  // --- pictures ----------------------------------------------------------------------------------

  // The SDL texture of a kept picture, made the first time SDL draws it. While a hole is
  // composed, pictures drawn into its layer or its marks use copies of their own: SDL ties a
  // picture to the last surface it was drawn on and allocates each time that changes, which
  // drawing the same dim in and around a hole did several times a frame.
  SDL_Texture* Sdl(Tex& t) {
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

  Tex* Slot(const Texture2D& t) {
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
  bool Make(Tex& t, const uint8_t* rgba, int w, int h) {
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

  struct FitKey {
    uint64_t id;
    uint32_t version;
    int32_t x, y, w, h, ow, oh;
    bool narrow;
    bool operator==(const FitKey&) const = default;
  };
  struct FitHash {
    size_t operator()(const FitKey& k) const {
      uint64_t h = k.id * 0x9e3779b97f4a7c15ull ^ k.version;
      for (int32_t v : {k.x, k.y, k.w, k.h, k.ow, k.oh, int32_t(k.narrow)})
        h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
      return static_cast<size_t>(h);
    }
  };
  // Sized copies of painted pictures are kept on disk when made in a renderer's first frames.
  static constexpr uint64_t kKeptFitFrames = 300;
  static uint64_t FitId(uint64_t picture, const SDL_Rect& from, int w, int h, bool narrowable) {
    const int32_t v[7] = {from.x, from.y, from.w, from.h, w, h, narrowable};
    return render_detail::Fnv64(v, sizeof v, render_detail::Fnv64(std::string("sized copy 1"), picture));
  }
  // Sized copies are kept up to three frames' worth of output pixels, at least 8 MB: a partial
  // redraw of a large window then still finds the copies of what it draws again.
  size_t FittedBudget() const {
    const double frame = double(w_) * scaleX_ * double(h_) * scaleY_ * 4;
    return std::max(size_t(8) << 20, static_cast<size_t>(3 * frame));
  }

  static bool RowsOfOneColour(const Texture2D& t, const SDL_Rect& src) {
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
  Tex* Fitted(const Texture2D& t, const SDL_Rect& src, int w, int h, bool mayBeNarrow) {
    if (int64_t(w) * h > 2048 * 2048) return nullptr;
    FitKey key{t.id(), t.version(), src.x, src.y, src.w, src.h, w, h, true};
    auto it = mayBeNarrow ? fitted_.find(key) : fitted_.end();
    if (it == fitted_.end()) {
      key.narrow = false;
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

  struct Tex {
    SDL_Texture* tex = nullptr;                    // SDL's copy (in software, made when SDL first draws it)
    SDL_Texture* into[2] = {nullptr, nullptr};     // copies drawn into a hole's layer and marks
    std::vector<uint32_t, Unfilled<uint32_t>> px;  // ARGB, software renderers only
    int32_t w = 0, h = 0;
    uint32_t version = 0;
    uint64_t lastUsed = 0;
    // Per row, its longest run of fully opaque pixels [first, second) (empty when it has none):
    // a rectangle is opaque when every row's run covers it. Eight bytes a row, not four a pixel.
    std::vector<std::pair<int32_t, int32_t>> opaqueRuns;
    // Per row, from its first to past its last pixel that is not wholly see-through.
    std::vector<std::pair<int32_t, int32_t>> visibleRuns;
    int32_t bandY0 = 0, bandY1 = 0;  // the longest run of fully opaque rows
    size_t bytes = 0;                // of a sized copy
    bool keepPixels = false;         // drawn into a hole's layer or marks, which copy from px
    bool narrow = false;             // a sized copy whose rows are each one colour, kept one column wide
    int32_t rowsRun = 0;
    bool Made() const { return tex || !px.empty(); }
    size_t Held() const {
      size_t one = size_t(w) * size_t(h) * 4, n = px.size() * 4;
      for (SDL_Texture* t : {tex, into[0], into[1]}) n += t ? one : 0;
      return n;
    }
    void Forget() {
      for (SDL_Texture** t : {&tex, &into[0], &into[1]}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = nullptr;
      }
      px.clear();
      px.shrink_to_fit();
    }
    void CountSeeThrough(const uint8_t* px, int32_t w, int32_t h) {
      StartSeeThrough(h);
      for (int32_t y = 0; y < h; ++y) NoteRow(y, px + size_t(y) * size_t(w) * 4, w, kRgbaBytes.a);
    }
    void StartSeeThrough(int32_t h) {
      opaqueRuns.assign(size_t(std::max(0, h)), {0, 0});
      visibleRuns.assign(size_t(std::max(0, h)), {0, 0});
      bandY0 = bandY1 = rowsRun = 0;
    }
    // Rows in order from the top; `alpha` is the byte offset of alpha in a pixel.
    void NoteRow(int32_t y, const uint8_t* row, int32_t w, int alpha) {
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
          for (int k = 0; k < 4; ++k) one(x + k, row[size_t(x + k) * 4 + 3]);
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
    bool Opaque(const SDL_Rect& r) const {
      if (r.w <= 0 || r.h <= 0 || r.y < 0 || size_t(r.y + r.h) > opaqueRuns.size()) return false;
      for (int32_t y = r.y; y < r.y + r.h; ++y) {
        const auto& run = opaqueRuns[size_t(y)];
        if (run.first > r.x || run.second < r.x + r.w) return false;
      }
      return true;
    }
  };

  // --- members -----------------------------------------------------------------------------------
  SDL_Window* window_;
  SDL_Surface* surface_;
  SDL_Renderer* r_;
  int32_t w_, h_;
  uint64_t frame_ = 0;
  std::unordered_map<uint64_t, Tex> textures_;
  std::unordered_map<FitKey, Tex, FitHash> fitted_;
  size_t fittedBytes_ = 0;
  uint64_t shownUpTo_ = 0;  // the last area drawn before the frame last shown
  size_t letGo_ = 0;        // bytes of pictures let go since the heap was last trimmed
  bool software_ = false;
  float scaleX_ = 1, scaleY_ = 1;
  std::vector<SDL_Vertex> verts_;
  bool pictureLost_ = false;
  // Hole masking.
  Mode mode_ = Mode::Normal;
  int into_ = -1;  // drawing into the hole's layer (0) or marks (1)
  std::vector<Cmd> marks_, skips_;
  size_t markCount_ = 0, skipCount_ = 0;
  std::vector<RenderVertex> moved_;
  bool hasClip_ = false;
  SDL_Rect clip_{0, 0, 0, 0};
  SDL_Texture* layerTex_ = nullptr;
  SDL_Texture* markTex_ = nullptr;
  SDL_Texture* composedTex_ = nullptr;
  int layerW_ = 0, layerH_ = 0, markW_ = 0, markH_ = 0, composedW_ = 0, composedH_ = 0;
  std::vector<uint8_t> layerPx_, markPx_;
  std::vector<uint32_t> cpuLayer_, cpuMarks_;
  // What cpuLayer_ was last composed from, so a frame that draws the same dim and hole lays it
  // again without composing it (the draws' values, pictures by identity and content version).
  struct ComposedFrom {
    struct Draw {
      Cmd::Kind kind;
      uint64_t texId;
      uint32_t texVersion;
      Rect rect, uv;
      Color color;
      bool operator==(const Draw&) const = default;
    };
    bool valid = false;
    SDL_Rect at{0, 0, 0, 0};
    float sx = 1, sy = 1;
    std::vector<Draw> skips, marks;
    size_t skipCount = 0, markCount = 0;
    static Draw Of(const Cmd& c) {
      return {c.kind, c.tex ? c.tex->id() : 0, c.tex ? c.tex->version() : 0, c.rect, c.uv, c.color};
    }
    static bool Same(const std::vector<Draw>& kept, size_t keptCount, const std::vector<Cmd>& list, size_t n) {
      if (keptCount != n) return false;
      for (size_t i = 0; i < n; ++i)
        if (!(kept[i] == Of(list[i]))) return false;
      return true;
    }
    static void Copy(std::vector<Draw>& kept, size_t& keptCount, const std::vector<Cmd>& list, size_t n) {
      if (kept.size() < n) kept.resize(n);
      for (size_t i = 0; i < n; ++i) kept[i] = Of(list[i]);
      keptCount = n;
    }
    bool Holds(const SDL_Rect& r, float x, float y, const std::vector<Cmd>& s, size_t sn, const std::vector<Cmd>& m,
               size_t mn) const {
      return valid && r.x == at.x && r.y == at.y && r.w == at.w && r.h == at.h && x == sx && y == sy &&
             Same(skips, skipCount, s, sn) && Same(marks, markCount, m, mn);
    }
    void Note(const SDL_Rect& r, float x, float y, const std::vector<Cmd>& s, size_t sn, const std::vector<Cmd>& m,
              size_t mn) {
      valid = true;
      at = r;
      sx = x;
      sy = y;
      Copy(skips, skipCount, s, sn);
      Copy(marks, markCount, m, mn);
    }
    void Forget() { valid = false; }
  };
  ComposedFrom composed_;
  SDL_Texture* target_ = nullptr;
  bool targetFailed_ = false;
  bool wholeFrame_ = false;
  std::vector<Rect> shownAreas_;
  std::vector<SDL_Rect> windowRects_;
  // Draws of our blitter waiting for the frame (see Flush).
  struct Queued {
    const Tex* t = nullptr;  // none: a plain fill of `fill`
    SDL_Rect src{0, 0, 0, 0};
    int dx = 0, dy = 0;
    SDL_Rect area{0, 0, 0, 0};  // the frame's pixels it may write
    Mod mod;
    bool modded = false;
    uint32_t fill = 0;
    bool blend = false;           // the fill is see-through (`fill` weighed by its alpha)
    size_t first = 0, count = 0;  // its pieces, when not drawn whole
    bool whole = true;
  };
  struct Piece {
    int32_t y, x0, x1;
  };
  // Smaller rectangles than this hide too little to be worth looking for under each draw.
  static constexpr int kLeastCover = 32 * 32;
  static constexpr size_t kMostOwned = 4096;  // past that a draw hides nothing more (drawn under, as without it)
  std::vector<Queued> queue_;
  std::vector<Piece> pieces_;
  struct Owned {
    SDL_Rect r;
    bool gone;      // inside one added since
    uint32_t seen;  // the last look that met it
  };
  // Owned rectangles, found through the square cells of the frame they touch.
  static constexpr int kCell = 128;
  std::vector<Owned> owned_;
  std::vector<std::vector<uint32_t>> cells_;
  int cellsW_ = 0, cellsH_ = 0;
  uint32_t stamp_ = 0;
  std::vector<SDL_Rect> near_, over_;
  SDL_Surface* queuedOn_ = nullptr;
};

}  // namespace

// --- creation ------------------------------------------------------------------------------------

namespace {
// The renderer draws through GL that a CPU rasteriser carries out (no GPU: llvmpipe, softpipe).
bool GlOnTheCpu(SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned char* name = getString(0x1F01);  // GL_RENDERER
  if (!name) return false;
  std::string n(reinterpret_cast<const char*>(name));
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (n.find(cpu) != std::string::npos) return true;
  return false;
}
}  // namespace

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int32_t w, int32_t h, bool ownBlits) {
  // ARGB8888: the format SDL's software blitters handle fastest (twice as fast as RGBA here).
  // The pixels are our own mapping in 2 MB pages where the system has them: a full-screen frame
  // made at a headless screenshot was 2000 page faults (a quarter of a start's), now four.
  FramePages pages = FramePages::Map(size_t(std::max(w, 1)) * size_t(std::max(h, 1)) * 4);
  SDL_Surface* s = pages.at ? SDL_CreateRGBSurfaceWithFormatFrom(pages.at, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888)
                            : SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    pages.Unmap();
    Debug::LogError(std::string("Renderer: can't make an offscreen surface: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  if (!r) {
    Debug::LogError(std::string("Renderer: software renderer failed: ") + SDL_GetError());
    SDL_FreeSurface(s);
    pages.Unmap();
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  auto renderer = std::make_unique<SdlRenderer>(nullptr, s, r, w, h);
  renderer->ownBlits = ownBlits;
  renderer->framePages = pages;
  return renderer;
}

std::unique_ptr<Renderer> Renderer::CreateWindow(const std::string& title, int32_t windowW, int32_t windowH,
                                                 int32_t logicalW, int32_t logicalH) {
  // With no display named and no driver asked for, probing the drivers only prints their own
  // complaints (the Wayland client's "error: XDG_RUNTIME_DIR ...") before our message.
  auto named = [](const char* var) {
    const char* v = SDL_getenv(var);
    return v && *v;
  };
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) {
    Debug::Log("Renderer: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Debug::Log(std::string("Renderer: no display: ") + SDL_GetError());
    return nullptr;
  }
  // Without a display SDL falls back to drivers that show nothing: that is no window.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    Debug::Log(std::string("Renderer: no display (video driver '") + driver + "')");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // A software renderer shows its frame through the window's own surface (shared memory on X11)
  // rather than through a GL texture, which on a display without a GPU costs more than drawing.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowW, windowH,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win) {
    Debug::LogWarning(std::string("Renderer: can't open a window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  // The window is drawn in software into its own surface, the changed parts alone, unless
  // SDL_RENDER_DRIVER names a renderer: that costs less than a GL frame handed to a driver and
  // back, and opening GL alone maps tens of megabytes of driver.
  const char* asked = SDL_getenv("SDL_RENDER_DRIVER");
  SDL_Renderer* r = nullptr;
  if (asked && *asked) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // GL done on the CPU (no GPU) hands every frame to its threads and back.
  if (r && GlOnTheCpu(r)) {
    SDL_DestroyRenderer(r);
    r = nullptr;
  }
  if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    Debug::LogWarning(std::string("Renderer: no renderer for the window: ") + SDL_GetError());
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  // The frame rate follows the display the window is on, when it reports one.
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(win, &mode) == 0 && mode.refresh_rate > 0) Screen::SetRefreshRate(mode.refresh_rate);
  return std::make_unique<SdlRenderer>(win, nullptr, r, logicalW, logicalH);
}

}  // namespace engine
