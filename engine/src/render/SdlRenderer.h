// The SDL2 back end of the renderer, one class over several files by job:
//   SdlRenderer.cpp           making it (a window or an offscreen surface) and starting frames
//   SdlRenderer_Window.cpp    showing the frame, window events, screenshots and pixel reads
//   SdlRenderer_Areas.cpp     redrawn areas, clips and the surface our blitter may write
//   SdlRenderer_Draw.cpp      the drawing calls: triangles, fills and textured rectangles
//   SdlRenderer_Blitter.cpp   the software blitter's queued draws, laid once what covers them is known
//   SdlRenderer_Spans.cpp     rows of pixels filled, blended, tinted and copied
//   SdlRenderer_Pictures.cpp  kept pictures, their sized copies and what the renderer lets go
//   SdlRenderer_Hole.cpp      hole masking: marks, skipping draws and composing a guide's dim
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL.h>

#include "engine/render/Renderer.h"

namespace engine::render_detail {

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

// Whole output pixels by rounding each edge: the software renderer truncates a float rectangle's
// position and size apart, which leaves one-pixel gaps between rectangles that share an edge
// (the seams of a 9-slice, rows of tiles).
inline SDL_FRect Snapped(float x, float y, float w, float h) {
  float x0 = std::round(x), y0 = std::round(y), x1 = std::round(x + w), y1 = std::round(y + h);
  return {x0, y0, x1 - x0, y1 - y0};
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
  static FramePages Map(size_t need);
  void Unmap();
};

class SdlRenderer : public Renderer {
  struct Tex;
  struct Queued;

 public:
  SdlRenderer(SDL_Window* window, SDL_Surface* surface, SDL_Renderer* r, int32_t w, int32_t h);
  ~SdlRenderer() override;
  bool ownBlits = true;   // false: SDL blits everything (see CreateOffscreen)
  FramePages framePages;  // the offscreen frame's pixels, when they are our own mapping
  int32_t width() const override { return w_; }
  int32_t height() const override { return h_; }
  void Begin(Color c) override;
  // A surface keeps its pixels; a window drawn by the GPU gets its frame from a target texture,
  // since what it showed is gone once presented.
  bool keepsPicture() const override { return surface_ || software_ || target_; }
  void BeginArea(const Rect& area, Color c) override;
  void DrawTriangles(const Texture2D* texture, const std::vector<RenderVertex>& vs,
                     const std::vector<int32_t>& idx) override;
  void FillRect(const Rect& rc, Color c) override;
  void DrawTexturedRect(const Texture2D* texture, const Rect& rc, const Rect& uv, Color c) override;
  SDL_Rect ScaledClip(SDL_Rect rc) const;
  void SetClip(const Rect* clip) override;
  // Hole masking: marks and skipping draws are recorded, then composed (ComposeSkip).
  bool supportsStencil() const override { return true; }
  void BeginStencilMark() override { mode_ = Mode::Mark; }
  void EndStencilMark() override { mode_ = Mode::Normal; }
  void BeginStencilSkip() override;
  void EndStencilSkip() override;
  void ClearStencil() override { markCount_ = 0; }
  void Present() override;
  void End() override;
  void TrimStores();
  void TrimFitted();
  bool SavePng(const std::string& path) override;
  Color ReadPixel(int32_t x, int32_t y) override;
  // Window events become queued input; closing the window asks the runtime to quit.
  bool windowed() const override { return window_ != nullptr; }
  bool TakePictureLost() override;
  void PumpEvents() override;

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
  Cmd& Record(Cmd::Kind kind, const Texture2D* tex, const Rect& r, const Rect& uv, Color c);
  // The logical coordinate `l` that scale `s` lands exactly on output coordinate `v`; false when none does.
  static bool Landing(int v, float s, int& l) {
    const int c = static_cast<int>(std::ceil(static_cast<float>(v) / s));
    for (int t = std::max(0, c - 2); t <= c + 2; ++t)
      if (static_cast<int>(static_cast<float>(t) * s) == v) {
        l = t;
        return true;
      }
    return false;
  }
  static SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }
  static SDL_Rect Bounds(const std::vector<Cmd>& list, size_t n);
  void Replay(const std::vector<Cmd>& list, size_t n, int dx, int dy);
  bool EnsureTarget(SDL_Texture*& tex, int& tw, int& th, int w, int h, int access);
  void ComposeSkip();
  bool ComposeSkipScaled();
  bool ComposeOnCpu(const SDL_Rect& b);
  static void MarkAlpha(uint32_t* to, int pitch, const SDL_Rect& area, const Tex& t, const SDL_Rect& src, int dx,
                        int dy);
  static void FillOver(uint32_t* px, int pitch, const SDL_Rect& r, Color c);
  void ComposeInside(const SDL_Rect& b);
  static void SyncTextInput();
  bool ShowAreas();
  void StartFrame();
  static uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
  bool Picture(const Texture2D& texture, const Rect& rc, const Rect& uv, Tex*& slot, SDL_Rect& src, int& ox0, int& oy0,
               bool& exact, bool ours);
  SDL_Texture* Upload(const Texture2D& t);
  SDL_Surface* DirectSurface() const;
  // The `src` part of `t` with its top-left on output pixel (dx, dy), clipped as SDL clips: the
  // same pixels as SDL's blend of a picture with per-pixel alpha (each channel
  // s*a/256 + d*(255-a)/256 rounded down, alpha a*255/256 + da*(255-a)/256; see-through pixels
  // left alone, opaque ones copied), with each row's opaque run copied whole and its see-through
  // margins skipped.
  // A tint and fade, as SDL's colour and alpha modulation take them (255: none).
  struct Mod {
    uint32_t r = 255, g = 255, b = 255, a = 255;
  };
  SDL_Rect FrameArea(SDL_Surface* frame) const;
  bool Viewported() const;
  bool ClipOnWholePixels() const;
  void Blit(SDL_Surface* frame, const Tex& t, const SDL_Rect& src, int dx, int dy, const Mod* mod = nullptr);
  void QueueFill(SDL_Surface* frame, const SDL_Rect& area, uint32_t colour, bool blend = false);
  static void Showing(const Queued& q, int y, int& a, int& b);
  static SDL_Rect Owns(const Queued& q);
  static bool Inside(const SDL_Rect& in, const SDL_Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
  }
  void Flush();
  template <class F>
  void EachOwned(const SDL_Rect& r, F&& f);
  void Uncover();
  void Paint(SDL_Surface* frame);
#if defined(__x86_64__)
  __attribute__((target("avx2"))) static void BlendFillSpanWide(uint32_t* d, int& x, int to, uint32_t p);
  static bool Wide();
  __attribute__((target("avx2"))) static void ModulateSpanWide(const uint32_t* s, uint32_t* d, int& x, int to,
                                                               const Mod& m);
#endif
  static void BlendFillSpan(uint32_t* d, int from, int to, uint32_t p);
  static void OneColourSpan(uint32_t p, uint32_t* d, int from, int to, const Mod* mod);
  [[gnu::noinline]] static void ModulatedColourSpan(uint32_t p, uint32_t* d, int from, int to, const Mod& mod);
  static void FillSpan(uint32_t* d, int from, int to, uint32_t p);
  static void SeeThroughSpan(uint32_t p, uint32_t* d, int from, int to);
  void Blit(SDL_Surface* frame, const Tex& t, const SDL_Rect& src, int dx, int dy, Mod mod);
  static void Blit(uint32_t* to, int pitch, const SDL_Rect& area, const Tex& t, const SDL_Rect& src, int dx, int dy,
                   const Mod* mod = nullptr);
  static void ModulateSpan(const uint32_t* s, uint32_t* d, int from, int to, const Mod& m);
  static void LaySpan(const uint32_t* s, uint32_t* d, int v0, int v1, const std::pair<int32_t, int32_t>& run);
  static void BlendSpan(const uint32_t* s, uint32_t* d, int from, int to);
  SDL_Texture* Sdl(Tex& t);
  Tex* Slot(const Texture2D& t);
  bool Make(Tex& t, const uint8_t* rgba, int w, int h);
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
  static uint64_t FitId(uint64_t picture, const SDL_Rect& from, int w, int h, bool narrowable);
  size_t FittedBudget() const;
  static bool RowsOfOneColour(const Texture2D& t, const SDL_Rect& src);
  Tex* Fitted(const Texture2D& t, const SDL_Rect& src, int w, int h, bool mayBeNarrow);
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
    void NoteRow(int32_t y, const uint8_t* row, int32_t w, int alpha);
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

}  // namespace engine::render_detail
