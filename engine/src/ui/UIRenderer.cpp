// Sections:
//   draw context - the transform, bounds, quads and polygons of a draw
//   canvas walk - drawing a canvas's tree
//   frame records - what a frame draws, noted without drawing
//   covers - opaque covers and the draws they hide
//   redraw - replaying a frame and finding the changed areas
//   renderer - drawing every canvas, or only what changed

#include "engine/ui/UIRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "engine/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

// --- draw context --------------------------------------------------------------------------------

namespace {
// The canvas a walk is drawing and the camera its points go through, found once per canvas
// instead of once per point.
const Canvas* gWalkCanvas = nullptr;
const Camera* gWalkCamera = nullptr;
}  // namespace

void UIDrawContext::SetTransform(const Transform* t) {
  const Affine2D& m = t->worldMatrix();
  Vector3 w0{m.tx, m.ty, m.tz};
  Vector3 wx{m.tx + m.a, m.ty + m.b, m.tz};
  Vector3 wy{m.tx + m.c, m.ty + m.d, m.tz};
  const bool walked = canvas && canvas == gWalkCanvas;
  auto toOut = [&](Vector3 w) {
    Vector2 s = walked ? (gWalkCamera ? Vector2(gWalkCamera->WorldToScreenPoint(w)) : Vector2(w))
                       : (canvas ? canvas->WorldToScreen(w) : Vector2(w));
    return Vector2(s.x * scaleX, renderer->height() - s.y * scaleY);
  };
  o = toOut(w0);
  ex = toOut(wx) - o;
  ey = toOut(wy) - o;
}

Rect UIDrawContext::Bounds(Rect l) const {
  Vector2 p[4] = {Map(l.xMin(), l.yMin()), Map(l.xMax(), l.yMin()), Map(l.xMax(), l.yMax()), Map(l.xMin(), l.yMax())};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

void UIDrawContext::Quad(const Texture2D* tex, Rect l, Rect uv, Color c) {
  if (l.width == 0 || l.height == 0 || c.a <= 0) return;
  // Upright rectangles are filled or blitted, far cheaper than rasterising triangles; opaque
  // plain ones need no blending at all.
  if (ex.y == 0 && ey.x == 0 && ex.x > 0 && ey.y < 0) {
    if (!tex)
      renderer->FillRect(Bounds(l), c);
    else
      renderer->DrawTexturedRect(tex, Bounds(l), uv, c);
    return;
  }
  const Vector2 pts[4] = {{l.xMin(), l.yMin()}, {l.xMax(), l.yMin()}, {l.xMax(), l.yMax()}, {l.xMin(), l.yMax()}};
  const Vector2 uvs[4] = {
      {uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMin()}, {uv.xMax(), uv.yMax()}, {uv.xMin(), uv.yMax()}};
  Polygon(tex, pts, uvs, 4, c);
}

void UIDrawContext::Polygon(const Texture2D* tex, const std::vector<Vector2>& local, const std::vector<Vector2>& uv,
                            Color c) {
  if (uv.size() >= local.size()) {
    Polygon(tex, local.data(), uv.data(), local.size(), c);
    return;
  }
  std::vector<Vector2> padded(uv);
  padded.resize(local.size());
  Polygon(tex, local.data(), padded.data(), local.size(), c);
}

void UIDrawContext::Polygon(const Texture2D* tex, const Vector2* local, const Vector2* uv, size_t count, Color c) {
  if (count < 3 || c.a <= 0) return;
  verts_.clear();
  idx_.clear();
  for (size_t i = 0; i < count; ++i) {
    Vector2 p = Map(local[i].x, local[i].y);
    RenderVertex v;
    v.x = p.x;
    v.y = p.y;
    v.color = c;
    v.u = uv[i].x;
    v.v = 1 - uv[i].y;
    verts_.push_back(v);
  }
  for (size_t i = 1; i + 1 < count; ++i) {
    idx_.push_back(0);
    idx_.push_back(static_cast<int32_t>(i));
    idx_.push_back(static_cast<int32_t>(i + 1));
  }
  renderer->DrawTriangles(tex, verts_, idx_);
}

// --- canvas walk ---------------------------------------------------------------------------------

namespace {

struct Walker {
  Renderer& r;
  UIDrawContext& ctx;
  const Canvas* root;
  std::vector<Rect>& clips;

  void ApplyClip() {
    if (clips.empty())
      r.SetClip(nullptr);
    else
      r.SetClip(&clips.back());
  }

  void Node(GameObject& go, float alpha, bool isRoot) {
    if (!go.activeSelf()) return;
    const UiComponents& ui = go.transform()->uiComponents();
    if (!isRoot) {
      if (auto* c = Live(ui.canvas); c && c->enabled() && c->overrideSorting) return;  // drawn on its own
    }
    if (auto* g = Live(ui.group); g && g->enabled()) alpha = g->ignoreParentGroups() ? g->alpha() : alpha * g->alpha();
    if (alpha <= 0.0005f) return;
    auto* rt = go.rectTransform();
    bool clipped = false;
    Mask* mask = Live(ui.mask);
    if (mask && !mask->enabled()) mask = nullptr;
    auto* rm = Live(ui.rectMask);
    if (rt && (mask || (rm && rm->enabled()))) {
      ctx.SetTransform(rt);
      Rect b = ctx.Bounds(rt->rect());
      if (!clips.empty()) {
        const Rect& p = clips.back();
        float x0 = std::max(b.xMin(), p.xMin()), y0 = std::max(b.yMin(), p.yMin());
        float x1 = std::min(b.xMax(), p.xMax()), y1 = std::min(b.yMax(), p.yMax());
        b = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
      }
      clips.push_back(b);
      clipped = true;
    }
    if (rt && ui.moreGraphics) {
      for (auto& comp : go.components())
        if (auto* gr = dynamic_cast<Graphic*>(comp.get())) DrawGraphic(gr, rt, mask, clipped, alpha);
    } else if (rt) {
      for (int32_t i = 0; i < ui.graphicCount; ++i) DrawGraphic(ui.graphics[i], rt, mask, clipped, alpha);
    }
    if (clipped) ApplyClip();
    for (auto& child : go.transform()->children()) Node(*child, alpha, false);
    if (clipped) {
      clips.pop_back();
      ApplyClip();
    }
  }

  template <class T>
  static T* Live(T* c) {
    return c && !c->destroyRequested() ? c : nullptr;
  }

  void DrawStenciled(Graphic* gr) {
    if (gr->stencil == Graphic::Stencil::None || !r.supportsStencil()) {
      if (gr->stencil != Graphic::Stencil::Mark) gr->Draw(ctx);
      return;
    }
    bool mark = gr->stencil == Graphic::Stencil::Mark;
    if (mark)
      r.BeginStencilMark();
    else
      r.BeginStencilSkip();
    gr->Draw(ctx);
    if (mark)
      r.EndStencilMark();
    else
      r.EndStencilSkip();
  }

  void DrawGraphic(Graphic* gr, RectTransform* rt, Mask* mask, bool clipped, float alpha) {
    if (!gr->enabled() || gr->destroyRequested()) return;
    if (mask && !mask->showMaskGraphic) return;
    ctx.SetTransform(rt);
    // The mask graphic itself is clipped by the masks above, not by its own.
    if (clipped) {
      clips.pop_back();
      ApplyClip();
    }
    ctx.alpha = alpha;
    DrawStenciled(gr);
    if (clipped) {
      ctx.SetTransform(rt);
      clips.push_back(ctx.Bounds(rt->rect()));
      if (clips.size() > 1) {
        Rect b = clips.back(), p = clips[clips.size() - 2];
        float x0 = std::max(b.xMin(), p.xMin()), y0 = std::max(b.yMin(), p.yMin());
        float x1 = std::min(b.xMax(), p.xMax()), y1 = std::min(b.yMax(), p.yMax());
        clips.back() = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
      }
    }
  }
};

// One context and clip stack for every canvas drawn, so their buffers are reused.
UIDrawContext& SharedContext() {
  static UIDrawContext ctx;
  return ctx;
}
std::vector<Rect>& SharedClips() {
  static std::vector<Rect> clips;
  return clips;
}

}  // namespace

void UIRenderer::DrawCanvas(Renderer& r, const Canvas& canvas) {
  std::vector<Rect>& clips = SharedClips();
  clips.clear();
  Walker w{r, SharedContext(), &canvas, clips};
  w.ctx.alpha = 1;
  w.ctx.renderer = &r;
  w.ctx.canvas = &canvas;
  w.ctx.scaleX = static_cast<float>(r.width()) / std::max(1, Screen::width());
  w.ctx.scaleY = static_cast<float>(r.height()) / std::max(1, Screen::height());
  Transform* parent = canvas.transform()->parent();
  float alpha = parent ? CanvasGroup::EffectiveAlpha(parent->gameObject()) : 1.0f;
  // Marks hold within one canvas tree.
  if (r.supportsStencil()) r.ClearStencil();
  gWalkCanvas = &canvas;
  gWalkCamera = canvas.eventCamera();
  w.Node(*canvas.gameObject(), alpha, true);
  gWalkCanvas = nullptr;
  r.SetClip(nullptr);
  if (r.supportsStencil()) r.ClearStencil();
}

// --- frame records -------------------------------------------------------------------------------

namespace {

uint64_t gFramesDrawn = 0;
double gLastDrawnArea = 0;

// What decides the pixels of one draw: compared field by field with the draw at the same place
// of the last frame (no padding, so whole keys compare as bytes).
struct DrawKey {
  uint64_t texId = 0;
  uint64_t geometry = 0;  // of the vertices and indices of triangles
  uint32_t texVersion = 0;
  uint32_t kind = 0;  // 0 triangles, 1 fill, 2 textured rectangle, 3-7 hole-masking steps
  Rect rect, uv;
  Color color;
  Rect clip;
  uint32_t clipped = 0, pad = 0;
  bool operator==(const DrawKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
static_assert(sizeof(DrawKey) == 8 * 3 + 4 * 4 * 4 + 8, "DrawKey has padding");

// One draw of a frame, kept so the next frame can tell which parts of the picture changed and
// redraw those alone.
struct DrawOp {
  DrawKey key;
  const Texture2D* texture = nullptr;  // valid only during the frame it was recorded in
  uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
  Rect bounds;          // output pixels it may touch, clip applied
  bool hidden = false;  // wholly under an opaque draw that comes later
  uint8_t mode = 0;     // 0 plain, 1 marking holes (no colour), 2 shown only outside the holes
};

struct DrawList {
  std::vector<DrawOp> ops;
  std::vector<RenderVertex> vertices;
  std::vector<int32_t> indices;
  Color clear;
  void Clear() {
    ops.clear();
    vertices.clear();
    indices.clear();
  }
  bool SameAs(const DrawList& o) const {
    if (ops.size() != o.ops.size() || !(clear == o.clear)) return false;
    for (size_t i = 0; i < ops.size(); ++i)
      if (!(ops[i].key == o.ops[i].key)) return false;
    return true;
  }
};

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}
Rect Union(const Rect& a, const Rect& b) {
  float x0 = std::min(a.xMin(), b.xMin()), y0 = std::min(a.yMin(), b.yMin());
  float x1 = std::max(a.xMax(), b.xMax()), y1 = std::max(a.yMax(), b.yMax());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Takes the place of a renderer to note what a frame would draw, without drawing it.
class RecordingRenderer : public Renderer {
 public:
  RecordingRenderer(const Renderer& real, DrawList& list)
      : w_(real.width()), h_(real.height()), list_(list), stencil_(real.supportsStencil()) {}
  int32_t width() const override { return w_; }
  int32_t height() const override { return h_; }
  void Begin(Color c) override { list_.clear = c; }
  void DrawTriangles(const Texture2D* t, const std::vector<RenderVertex>& vs,
                     const std::vector<int32_t>& idx) override {
    if (vs.empty() || idx.empty()) return;
    DrawOp op;
    op.key.kind = 0;
    op.texture = t;
    op.firstVertex = static_cast<uint32_t>(list_.vertices.size());
    op.vertexCount = static_cast<uint32_t>(vs.size());
    op.firstIndex = static_cast<uint32_t>(list_.indices.size());
    op.indexCount = static_cast<uint32_t>(idx.size());
    list_.vertices.insert(list_.vertices.end(), vs.begin(), vs.end());
    list_.indices.insert(list_.indices.end(), idx.begin(), idx.end());
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* p, size_t n) {
      const auto* b = static_cast<const unsigned char*>(p);
      for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    float x0 = vs[0].x, x1 = vs[0].x, y0 = vs[0].y, y1 = vs[0].y;
    for (const RenderVertex& v : vs) {
      add(&v, sizeof v);
      x0 = std::min(x0, v.x);
      x1 = std::max(x1, v.x);
      y0 = std::min(y0, v.y);
      y1 = std::max(y1, v.y);
    }
    add(idx.data(), idx.size() * sizeof(int32_t));
    op.key.geometry = h;
    Push(op, t, Rect(x0, y0, x1 - x0, y1 - y0));
  }
  void FillRect(const Rect& r, Color c) override {
    DrawOp op;
    op.key.kind = 1;
    op.key.rect = r;
    op.key.color = c;
    Push(op, nullptr, r);
  }
  void DrawTexturedRect(const Texture2D* t, const Rect& r, const Rect& uv, Color c) override {
    DrawOp op;
    op.key.kind = 2;
    op.key.rect = r;
    op.key.uv = uv;
    op.key.color = c;
    Push(op, t, r);
  }
  void SetClip(const Rect* clip) override {
    clipped_ = clip != nullptr;
    if (clip) clip_ = *clip;
  }
  void End() override {}
  bool supportsStencil() const override { return stencil_; }
  void BeginStencilMark() override { Control(3, 1); }
  void EndStencilMark() override { Control(4, 0); }
  void BeginStencilSkip() override { Control(5, 2); }
  void EndStencilSkip() override { Control(6, 0); }
  void ClearStencil() override { Control(7, mode_); }
  bool SavePng(const std::string&) override { return false; }
  Color ReadPixel(int32_t, int32_t) override { return {}; }

 private:
  void Push(DrawOp& op, const Texture2D* t, Rect bounds) {
    op.texture = t;
    // Identity and content version: new pixels in the same texture count as a change.
    op.key.texId = t ? t->id() : 0;
    op.key.texVersion = t ? t->version() : 0;
    // A back end rounds edges to whole pixels and may reach one pixel further.
    bounds = Rect(std::floor(bounds.x) - 1, std::floor(bounds.y) - 1, std::ceil(bounds.width) + 3,
                  std::ceil(bounds.height) + 3);
    if (clipped_) {
      op.key.clipped = 1;
      op.key.clip = clip_;
      bounds = Intersect(bounds, Rect(std::floor(clip_.x), std::floor(clip_.y), std::ceil(clip_.width) + 1,
                                      std::ceil(clip_.height) + 1));
    }
    // Off the screen (a pager's other pages) it draws nothing, and its picture is not painted.
    bounds = Intersect(bounds, Rect(0, 0, static_cast<float>(w_), static_cast<float>(h_)));
    if (bounds.width <= 0 || bounds.height <= 0) return;
    op.bounds = bounds;
    op.mode = mode_;
    list_.ops.push_back(op);
  }
  // A change of the hole-masking state: kept whatever the area, since it decides how later draws
  // show; changing one redraws the whole screen.
  void Control(uint32_t kind, uint8_t next) {
    DrawOp op;
    op.key.kind = kind;
    if (clipped_) {
      op.key.clipped = 1;
      op.key.clip = clip_;
    }
    op.bounds = Rect(0, 0, static_cast<float>(w_), static_cast<float>(h_));
    op.mode = mode_;
    list_.ops.push_back(op);
    mode_ = next;
  }
  int32_t w_, h_;
  DrawList& list_;
  bool stencil_;
  bool clipped_ = false;
  Rect clip_;
  uint8_t mode_ = 0;
};

struct LastFrame {
  const Renderer* renderer = nullptr;
  DrawList list;
  // What the kept frame was recorded under: all unchanged, the frame still holds without a walk.
  uint64_t changes = 0, hierarchy = 0, components = 0;
  int32_t screenW = 0, screenH = 0, outW = 0, outH = 0;
};
uint64_t gWalks = 0;
LastFrame gLast;
DrawList gRecording;

// The canvases the last recording walked, bottom first, and where each one's draws begin in it.
std::vector<const Canvas*> gWalked;
std::vector<size_t> gWalkedStarts;
// A canvas whose draws, with those of the canvases above it, hid the whole screen when the last
// whole frame was drawn (a loading screen over the menu being built): while they still do, the
// canvases below it are not walked, since nothing of theirs would show.
const Canvas* gCoverCanvas = nullptr;

void Record(const Renderer& real, Color clear, DrawList& list);

// --- covers --------------------------------------------------------------------------------------

// Per texture, each row's longest run of opaque texels, for telling whether a draw hides what
// lies under it.
struct OpaqueRows {
  uint32_t version = 0;
  uint64_t lastUsed = 0;
  std::vector<std::pair<int32_t, int32_t>> runs;
};
std::unordered_map<uint64_t, OpaqueRows> gOpaque;
uint64_t gCullFrame = 0;

const OpaqueRows& RowsOf(const Texture2D& t) {
  OpaqueRows& o = gOpaque[t.id()];
  o.lastUsed = gCullFrame;
  if (o.version == t.version() && o.runs.size() == size_t(t.height())) return o;
  o.version = t.version();
  const uint8_t* px = t.pixels().data();
  const int32_t w = t.width();
  o.runs.assign(size_t(t.height()), {0, 0});
  for (int32_t y = 0; y < t.height(); ++y) {
    const uint8_t* row = px + size_t(y) * size_t(w) * 4;
    int32_t best0 = 0, best1 = 0;
    for (int32_t x = 0; x < w;) {
      while (x < w && row[size_t(x) * 4 + 3] != 255) ++x;
      int32_t start = x;
      while (x < w && row[size_t(x) * 4 + 3] == 255) ++x;
      if (x - start > best1 - best0) {
        best0 = start;
        best1 = x;
      }
    }
    o.runs[size_t(y)] = {best0, best1};
  }
  return o;
}

// What a draw surely covers with opaque pixels: `exact` is its rectangle when its edges lie on whole
// pixels (`whole`), else the whole pixels inside it; empty when it may show through.
struct Cover {
  Rect exact;
  bool whole = false;
};

Cover OpaqueCover(const DrawOp& op) {
  const DrawKey& k = op.key;
  if (op.mode != 0 || k.kind == 0 || k.kind > 2 || k.color.a < 1) return {};
  Rect r = k.rect;
  // Too small to hide much, unless it may join its neighbours (the slices of a panel).
  if (r.width * r.height < 16) return {};
  if (k.kind == 2) {
    const Texture2D* t = op.texture;
    if (!t || t->width() <= 0 || t->height() <= 0) return {};
    float tw = static_cast<float>(t->width()), th = static_cast<float>(t->height());
    int x0 = std::clamp(static_cast<int>(std::lround(k.uv.xMin() * tw)), 0, t->width());
    int x1 = std::clamp(static_cast<int>(std::lround(k.uv.xMax() * tw)), 0, t->width());
    int y0 = std::clamp(static_cast<int>(std::lround((1 - k.uv.yMax()) * th)), 0, t->height());
    int y1 = std::clamp(static_cast<int>(std::lround((1 - k.uv.yMin()) * th)), 0, t->height());
    if (x1 <= x0 || y1 <= y0) return {};
    // A picture known opaque needs no look at its pixels, which may not even be made yet.
    if (!t->opaque) {
      const OpaqueRows& rows = RowsOf(*t);
      for (int y = y0; y < y1; ++y) {
        const auto& run = rows.runs[size_t(y)];
        if (run.first > x0 || run.second < x1) return {};
      }
    }
  }
  auto isWhole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
  Cover c;
  c.whole = isWhole(r.x) && isWhole(r.y) && isWhole(r.xMax()) && isWhole(r.yMax());
  float x0 = std::ceil(r.x - 1e-3f), y0 = std::ceil(r.y - 1e-3f);
  float x1 = std::floor(r.xMax() + 1e-3f), y1 = std::floor(r.yMax() + 1e-3f);
  if (k.clipped) {
    // A clip cuts a cover on whole pixels inside it; a clipped cover joins no neighbour.
    x0 = std::max(x0, std::ceil(k.clip.x));
    y0 = std::max(y0, std::ceil(k.clip.y));
    x1 = std::min(x1, std::floor(k.clip.xMax()));
    y1 = std::min(y1, std::floor(k.clip.yMax()));
    c.whole = false;
  }
  if (x1 <= x0 || y1 <= y0) return {};
  c.exact = Rect(x0, y0, x1 - x0, y1 - y0);
  return c;
}

bool Inside(const Rect& in, const Rect& out) {
  return in.xMin() >= out.xMin() && in.yMin() >= out.yMin() && in.xMax() <= out.xMax() && in.yMax() <= out.yMax();
}

// Two covers on whole pixels that share a whole side (or one holding the other) become one: a
// sliced panel's nine draws together hide what lies under the panel.
bool Join(Cover& a, const Cover& b) {
  if (!a.whole || !b.whole) return false;
  const Rect &p = a.exact, &q = b.exact;
  if (Inside(q, p)) return true;
  if (Inside(p, q)) {
    a.exact = q;
    return true;
  }
  if (p.y == q.y && p.height == q.height && q.xMin() <= p.xMax() && p.xMin() <= q.xMax()) {
    a.exact = Union(p, q);
    return true;
  }
  if (p.x == q.x && p.width == q.width && q.yMin() <= p.yMax() && p.yMin() <= q.yMax()) {
    a.exact = Union(p, q);
    return true;
  }
  return false;
}

// What a cover hides for sure: its rectangle less a pixel on each side that is not the frame's
// edge (filtering may soften the outermost pixel; past the frame's edge nothing is drawn).
Rect Hides(const Cover& c, float w, float h) {
  const Rect& e = c.exact;
  float x0 = e.xMin() <= 0 ? 0 : e.xMin() + 1, y0 = e.yMin() <= 0 ? 0 : e.yMin() + 1;
  float x1 = e.xMax() >= w ? w : e.xMax() - 1, y1 = e.yMax() >= h ? h : e.yMax() - 1;
  return x1 > x0 && y1 > y0 ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect{};
}

// Marks the draws that later opaque draws cover wholly (a page under a full-screen panel): they
// are not drawn, and their pictures are not painted for it. With `areas` (a partial redraw) only
// draws that reach into one of them are looked at: a cover that hides a draw drawn there reaches
// into it too.
// The covers met so far, going from the last draw of a frame back to its first.
struct Covers {
  static constexpr size_t kCovers = 32;
  Cover covers[kCovers];
  Rect hides[kCovers];
  size_t n = 0;
  float w, h;
  Covers(float width, float height) : w(width), h(height) {}

  bool Hide(const Rect& bounds) const {
    for (size_t c = 0; c < n; ++c)
      if (hides[c].width > 0 && Inside(bounds, hides[c])) return true;
    return false;
  }
  bool HideAll() const { return Hide(Rect(0, 0, w, h)); }
  void Add(const DrawOp& op) {
    Cover cover = OpaqueCover(op);
    if (cover.exact.width <= 0) return;
    for (size_t c = 0; c < n;) {
      if (Join(cover, covers[c])) {
        covers[c] = covers[n - 1];
        hides[c] = hides[n - 1];
        --n;
        c = 0;
        continue;
      }
      ++c;
    }
    Rect hide = Hides(cover, w, h);
    if (n < kCovers) {
      covers[n] = cover;
      hides[n++] = hide;
      return;
    }
    size_t smallest = 0;
    auto area = [&](size_t c) { return covers[c].exact.width * covers[c].exact.height; };
    for (size_t c = 1; c < n; ++c)
      if (area(c) < area(smallest)) smallest = c;
    if (cover.exact.width * cover.exact.height > area(smallest)) {
      covers[smallest] = cover;
      hides[smallest] = hide;
    }
  }
};

// Hole marks and masking steps act on later draws, wherever they are: they neither hide nor are hidden.
bool Masking(const DrawOp& op) {
  return op.key.kind > 2 || op.mode == 1;
}

void MarkHidden(DrawList& list, float w, float h, const std::vector<Rect>* areas = nullptr) {
  ++gCullFrame;
  Covers covers(w, h);
  // A whole frame also finds the highest canvas from which up the screen is hidden.
  size_t canvas = gWalked.size();
  const Canvas* cover = nullptr;
  for (size_t i = list.ops.size(); i-- > 0;) {
    DrawOp& op = list.ops[i];
    op.hidden = false;
    if (!areas) {
      // Every draw of canvas - 1 and those above it has been met.
      for (; canvas > 0 && i < gWalkedStarts[canvas - 1]; --canvas)
        if (!cover && covers.HideAll()) cover = gWalked[canvas - 1];
    }
    if (Masking(op)) continue;
    if (areas && std::none_of(areas->begin(), areas->end(), [&](const Rect& a) { return op.bounds.Overlaps(a); }))
      continue;
    op.hidden = covers.Hide(op.bounds);
    if (!op.hidden) covers.Add(op);
  }
  if (!areas) {
    if (!cover && canvas > 0 && covers.HideAll()) cover = gWalked[canvas - 1];
    gCoverCanvas = cover;
  }
  // Forget textures not drawn for a while.
  if (gCullFrame % 600 == 0)
    for (auto it = gOpaque.begin(); it != gOpaque.end();)
      it = gCullFrame - it->second.lastUsed > 600 ? gOpaque.erase(it) : std::next(it);
}

// True when the draws of `list` hide the whole screen.
bool HidesScreen(const DrawList& list, float w, float h) {
  Covers covers(w, h);
  for (size_t i = list.ops.size(); i-- > 0;) {
    const DrawOp& op = list.ops[i];
    if (Masking(op) || covers.Hide(op.bounds)) continue;
    covers.Add(op);
    if (covers.HideAll()) return true;
  }
  return false;
}

void Record(const Renderer& real, Color clear, DrawList& list) {
  ++gWalks;
  // Drawing moves nothing: each transform is brought up to date once in the walk.
  Transform::StillScope still;
  const std::vector<Canvas*>& canvases = Canvas::SortedCanvases();
  size_t from = 0;
  if (gCoverCanvas) {
    auto it = std::find(canvases.begin(), canvases.end(), gCoverCanvas);
    from = it == canvases.end() ? 0 : size_t(it - canvases.begin());
  }
  for (;;) {
    list.Clear();
    gWalked.clear();
    gWalkedStarts.clear();
    RecordingRenderer rec(real, list);
    rec.Begin(clear);
    for (size_t i = from; i < canvases.size(); ++i) {
      gWalked.push_back(canvases[i]);
      gWalkedStarts.push_back(list.ops.size());
      UIRenderer::DrawCanvas(rec, *canvases[i]);
    }
    // The cover went (a loading screen fading out): everything is walked again, this same frame.
    if (from == 0 || HidesScreen(list, float(real.width()), float(real.height()))) return;
    gCoverCanvas = nullptr;
    from = 0;
  }
}

// --- redraw --------------------------------------------------------------------------------------

// Draws a recorded frame, whole (no `area`) or inside `area` alone over what the renderer still
// shows.
void Replay(Renderer& r, const DrawList& list, const Rect* area) {
  if (area)
    r.BeginArea(*area, list.clear);
  else
    r.Begin(list.clear);
  static std::vector<int32_t> idx;
  static std::vector<RenderVertex> vs;
  // The clip last given to the renderer, so runs of draws under one clip set it once.
  bool clipSet = area != nullptr;
  Rect lastClip = area ? *area : Rect{};
  for (const DrawOp& op : list.ops) {
    if (op.hidden) continue;
    if (area && !op.bounds.Overlaps(*area)) continue;
    const bool clipped = area || op.key.clipped;
    Rect clip = op.key.clipped ? (area ? Intersect(op.key.clip, *area) : op.key.clip) : (area ? *area : Rect{});
    if (clipped != clipSet || (clipped && !(clip == lastClip))) {
      r.SetClip(clipped ? &clip : nullptr);
      clipSet = clipped;
      lastClip = clip;
    }
    switch (op.key.kind) {
      case 1:
        r.FillRect(op.key.rect, op.key.color);
        break;
      case 2:
        r.DrawTexturedRect(op.texture, op.key.rect, op.key.uv, op.key.color);
        break;
      case 3:
        r.BeginStencilMark();
        break;
      case 4:
        r.EndStencilMark();
        break;
      case 5:
        r.BeginStencilSkip();
        break;
      case 6:
        r.EndStencilSkip();
        break;
      case 7:
        r.ClearStencil();
        break;
      default:
        vs.assign(list.vertices.begin() + op.firstVertex, list.vertices.begin() + op.firstVertex + op.vertexCount);
        idx.assign(list.indices.begin() + op.firstIndex, list.indices.begin() + op.firstIndex + op.indexCount);
        r.DrawTriangles(op.texture, vs, idx);
        break;
    }
  }
  r.SetClip(nullptr);
  r.End();
}

void DrawFrame(Renderer& r, DrawList& list) {
  MarkHidden(list, static_cast<float>(r.width()), static_cast<float>(r.height()));
  Replay(r, list, nullptr);
  ++gFramesDrawn;
  gLastDrawnArea = double(r.width()) * r.height();
}

// Up to this many separate areas are redrawn; more are joined into their bounds.
constexpr size_t kMaxAreas = 8;

void AddArea(std::vector<Rect>& areas, Rect r) {
  if (r.width <= 0 || r.height <= 0) return;
  // Areas that touch or nearly do are one: fewer passes over the draw list.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < areas.size(); ++i) {
      Rect grown(areas[i].x - 16, areas[i].y - 16, areas[i].width + 32, areas[i].height + 32);
      if (grown.Overlaps(r)) {
        r = Union(r, areas[i]);
        areas.erase(areas.begin() + static_cast<long>(i));
        merged = true;
        break;
      }
    }
  }
  areas.push_back(r);
  if (areas.size() > kMaxAreas) {
    Rect all = areas[0];
    for (const Rect& a : areas) all = Union(all, a);
    areas.assign(1, all);
  }
}

// The parts of the picture that differ between two frames. Ops are paired in order; an op
// unpaired, or paired with an unequal one, marks its bounds. Any pixel outside the marks then meets
// the same draws in the same order in both frames, whichever pairing is taken. Frames of as many
// ops pair op by op (a tween changes values, not the count). Otherwise, at each difference the
// nearest op ahead equal to the other side's tells what came or went (a hand fading in while the
// rest animates): pairing by the common start and end alone would mark all that lies between the
// first and the last change, the hole masking's steps and so the whole screen among it.
void ChangedAreas(const DrawList& was, const DrawList& now, std::vector<Rect>& areas) {
  areas.clear();
  const auto& a = was.ops;
  const auto& b = now.ops;
  if (a.size() == b.size()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i].key == b[i].key)) {
        AddArea(areas, a[i].bounds);
        AddArea(areas, b[i].bounds);
      }
    return;
  }
  constexpr size_t kLookAhead = 8;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].key == b[j].key) {
      ++i;
      ++j;
      continue;
    }
    size_t came = 0, went = 0;
    for (size_t s = 1; s <= kLookAhead && !came && !went; ++s) {
      if (j + s < b.size() && a[i].key == b[j + s].key)
        came = s;
      else if (i + s < a.size() && a[i + s].key == b[j].key)
        went = s;
    }
    if (came) {
      for (; came > 0; --came) AddArea(areas, b[j++].bounds);
    } else if (went) {
      for (; went > 0; --went) AddArea(areas, a[i++].bounds);
    } else {
      AddArea(areas, a[i++].bounds);
      AddArea(areas, b[j++].bounds);
    }
  }
  for (; i < a.size(); ++i) AddArea(areas, a[i].bounds);
  for (; j < b.size(); ++j) AddArea(areas, b[j].bounds);
}

}  // namespace

// --- renderer ------------------------------------------------------------------------------------

void UIRenderer::DrawAll(Renderer& r, Color clear, bool updateCanvases) {
  if (updateCanvases) Canvas::ForceUpdateCanvases();
  // The picture no longer matches any frame kept for this renderer.
  if (gLast.renderer == &r) gLast.renderer = nullptr;
  static DrawList list;
  Record(r, clear, list);
  DrawFrame(r, list);
}

bool UIRenderer::DrawIfChanged(Renderer& r, Color clear) {
  bool lost = r.TakePictureLost();
  bool same = gLast.renderer == &r;
  // Taken before the walk: a change made while recording is seen by the next frame.
  const uint64_t changes = DrawChanges::count(), hierarchy = Transform::hierarchyVersion(),
                 components = GameObject::componentsVersion();
  if (!lost && same && gLast.changes == changes && gLast.hierarchy == hierarchy && gLast.components == components &&
      gLast.screenW == Screen::width() && gLast.screenH == Screen::height() && gLast.outW == r.width() &&
      gLast.outH == r.height() && gLast.list.clear == clear)
    return false;
  auto keep = [&] {
    gLast.changes = changes;
    gLast.hierarchy = hierarchy;
    gLast.components = components;
    gLast.screenW = Screen::width();
    gLast.screenH = Screen::height();
    gLast.outW = r.width();
    gLast.outH = r.height();
  };
  Record(r, clear, gRecording);
  if (!lost && same && gLast.list.SameAs(gRecording)) {
    keep();
    return false;
  }
  static std::vector<Rect> areas;
  areas.clear();
  bool partial = !lost && same && r.keepsPicture() && gLast.list.clear == gRecording.clear;
  if (partial) {
    ChangedAreas(gLast.list, gRecording, areas);
    const Rect screen(0, 0, static_cast<float>(r.width()), static_cast<float>(r.height()));
    double sum = 0;
    for (Rect& a : areas) {
      // Whole pixels, a little wider than asked: a scaled output rounds a clip's edges.
      a = Intersect(Rect(std::floor(a.x) - 2, std::floor(a.y) - 2, std::ceil(a.width) + 4, std::ceil(a.height) + 4),
                    screen);
      sum += double(a.width) * a.height;
    }
    // Only what lies off the screen changed (a scrolled-away row's animation).
    if (sum <= 0) {
      std::swap(gLast.list, gRecording);
      keep();
      return false;
    }
    // Most of the screen changed: one whole frame is cheaper than passes over the list.
    partial = sum < 0.6 * screen.width * screen.height;
    if (partial) {
      MarkHidden(gRecording, static_cast<float>(r.width()), static_cast<float>(r.height()), &areas);
      for (const Rect& a : areas)
        if (a.width > 0 && a.height > 0) Replay(r, gRecording, &a);
      ++gFramesDrawn;
      gLastDrawnArea = sum;
    }
  }
  if (!partial) DrawFrame(r, gRecording);
  gLast.renderer = &r;
  std::swap(gLast.list, gRecording);
  keep();
  return true;
}

uint64_t UIRenderer::walks() {
  return gWalks;
}

double UIRenderer::lastDrawnArea() {
  return gLastDrawnArea;
}

uint64_t UIRenderer::framesDrawn() {
  return gFramesDrawn;
}

}  // namespace engine
