#include "engine/ui/UIRenderer.h"

#include <algorithm>
#include <cstring>

#include "engine/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

void UIDrawContext::SetTransform(const Transform* t) {
  const Affine2D& m = t->worldMatrix();
  Vector3 w0{m.tx, m.ty, m.tz};
  Vector3 wx{m.tx + m.a, m.ty + m.b, m.tz};
  Vector3 wy{m.tx + m.c, m.ty + m.d, m.tz};
  auto toOut = [&](Vector3 w) {
    Vector2 s = canvas ? canvas->WorldToScreen(w) : Vector2(w);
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
    if (!tex) renderer->FillRect(Bounds(l), c);
    else renderer->DrawTexturedRect(tex, Bounds(l), uv, c);
    return;
  }
  const Vector2 pts[4] = {{l.xMin(), l.yMin()}, {l.xMax(), l.yMin()}, {l.xMax(), l.yMax()}, {l.xMin(), l.yMax()}};
  const Vector2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMin()}, {uv.xMax(), uv.yMax()}, {uv.xMin(), uv.yMax()}};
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

namespace {

struct Walker {
  Renderer& r;
  UIDrawContext& ctx;
  const Canvas* root;
  std::vector<Rect>& clips;

  void ApplyClip() {
    if (clips.empty()) r.SetClip(nullptr);
    else r.SetClip(&clips.back());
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
    if (mark) r.BeginStencilMark();
    else r.BeginStencilSkip();
    gr->Draw(ctx);
    if (mark) r.EndStencilMark();
    else r.EndStencilSkip();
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
  w.Node(*canvas.gameObject(), alpha, true);
  r.SetClip(nullptr);
  if (r.supportsStencil()) r.ClearStencil();
}

namespace {

uint64_t gFramesDrawn = 0;

// Takes the place of a renderer to sum up what a frame would draw, without drawing it.
class SignatureRenderer : public Renderer {
 public:
  explicit SignatureRenderer(const Renderer& real) : w_(real.width()), h_(real.height()) {}
  uint64_t h = 1469598103934665603ull;
  int32_t width() const override { return w_; }
  int32_t height() const override { return h_; }
  void Begin(Color c) override {
    Add(1);
    AddColor(c);
  }
  void DrawTriangles(const Texture2D* t, const std::vector<RenderVertex>& vs, const std::vector<int32_t>& idx) override {
    Add(2);
    AddTexture(t);
    for (const RenderVertex& v : vs) {
      AddFloat(v.x);
      AddFloat(v.y);
      AddFloat(v.u);
      AddFloat(v.v);
      AddColor(v.color);
    }
    for (int32_t i : idx) Add(static_cast<uint64_t>(i));
  }
  void FillRect(const Rect& r, Color c) override {
    Add(3);
    AddRect(r);
    AddColor(c);
  }
  void DrawTexturedRect(const Texture2D* t, const Rect& r, const Rect& uv, Color c) override {
    Add(4);
    AddTexture(t);
    AddRect(r);
    AddRect(uv);
    AddColor(c);
  }
  void SetClip(const Rect* clip) override {
    Add(5);
    if (clip) AddRect(*clip);
  }
  void End() override { Add(6); }
  bool supportsStencil() const override { return true; }
  void BeginStencilMark() override { Add(7); }
  void EndStencilMark() override { Add(8); }
  void BeginStencilSkip() override { Add(9); }
  void EndStencilSkip() override { Add(10); }
  void ClearStencil() override { Add(11); }
  bool SavePng(const std::string&) override { return false; }
  Color ReadPixel(int32_t, int32_t) override { return {}; }

 private:
  void Add(uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 1099511628211ull;
  }
  void AddFloat(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    Add(b);
  }
  void AddColor(Color c) {
    AddFloat(c.r);
    AddFloat(c.g);
    AddFloat(c.b);
    AddFloat(c.a);
  }
  void AddRect(const Rect& r) {
    AddFloat(r.x);
    AddFloat(r.y);
    AddFloat(r.width);
    AddFloat(r.height);
  }
  // Identity and content version: new pixels in the same texture count as a change.
  void AddTexture(const Texture2D* t) {
    Add(t ? t->id() : 0);
    Add(t ? t->version() : 0);
  }
  int32_t w_, h_;
};

struct LastFrame {
  const Renderer* renderer = nullptr;
  uint64_t signature = 0;
};
LastFrame gLast;

void DrawFrame(Renderer& r, Color clear) {
  r.Begin(clear);
  for (Canvas* c : Canvas::SortedCanvases()) UIRenderer::DrawCanvas(r, *c);
  r.End();
  ++gFramesDrawn;
}

uint64_t Signature(const Renderer& real, Color clear) {
  SignatureRenderer sig(real);
  sig.Begin(clear);
  for (Canvas* c : Canvas::SortedCanvases()) UIRenderer::DrawCanvas(sig, *c);
  sig.End();
  return sig.h;
}

}  // namespace

void UIRenderer::DrawAll(Renderer& r, Color clear, bool updateCanvases) {
  if (updateCanvases) Canvas::ForceUpdateCanvases();
  // The picture no longer matches any signature kept for this renderer.
  if (gLast.renderer == &r) gLast.renderer = nullptr;
  DrawFrame(r, clear);
}

bool UIRenderer::DrawIfChanged(Renderer& r, Color clear) {
  uint64_t sig = Signature(r, clear);
  bool lost = r.TakePictureLost();
  if (!lost && gLast.renderer == &r && gLast.signature == sig) return false;
  DrawFrame(r, clear);
  gLast = {&r, sig};
  return true;
}

uint64_t UIRenderer::framesDrawn() { return gFramesDrawn; }

}  // namespace engine
