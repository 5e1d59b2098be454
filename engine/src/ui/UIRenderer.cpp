#include "engine/ui/UIRenderer.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

void UIDrawContext::SetTransform(const Transform* t) {
  Vector3 w0 = t->TransformPoint({0, 0, 0});
  Vector3 wx = t->TransformPoint({1, 0, 0});
  Vector3 wy = t->TransformPoint({0, 1, 0});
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
  if (l.width == 0 || l.height == 0) return;
  std::vector<Vector2> pts{{l.xMin(), l.yMin()}, {l.xMax(), l.yMin()}, {l.xMax(), l.yMax()}, {l.xMin(), l.yMax()}};
  std::vector<Vector2> uvs{{uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMin()}, {uv.xMax(), uv.yMax()}, {uv.xMin(), uv.yMax()}};
  Polygon(tex, pts, uvs, c);
}

void UIDrawContext::Polygon(const Texture2D* tex, const std::vector<Vector2>& local, const std::vector<Vector2>& uv,
                            Color c) {
  if (local.size() < 3 || c.a <= 0) return;
  verts_.clear();
  idx_.clear();
  for (size_t i = 0; i < local.size(); ++i) {
    Vector2 p = Map(local[i].x, local[i].y);
    RenderVertex v;
    v.x = p.x;
    v.y = p.y;
    v.color = c;
    v.u = i < uv.size() ? uv[i].x : 0;
    v.v = i < uv.size() ? 1 - uv[i].y : 0;
    verts_.push_back(v);
  }
  for (size_t i = 1; i + 1 < local.size(); ++i) {
    idx_.push_back(0);
    idx_.push_back(static_cast<int32_t>(i));
    idx_.push_back(static_cast<int32_t>(i + 1));
  }
  renderer->DrawTriangles(tex, verts_, idx_);
}

namespace {

struct Walker {
  Renderer& r;
  UIDrawContext ctx;
  const Canvas* root;
  std::vector<Rect> clips;

  void ApplyClip() {
    if (clips.empty()) r.SetClip(nullptr);
    else r.SetClip(&clips.back());
  }

  void Node(GameObject& go, float alpha, bool isRoot) {
    if (!go.activeSelf()) return;
    if (!isRoot) {
      if (auto* c = go.GetComponent<Canvas>(); c && c->enabled() && c->overrideSorting) return;  // drawn on its own
    }
    if (auto* g = go.GetComponent<CanvasGroup>(); g && g->enabled()) alpha = g->ignoreParentGroups ? g->alpha() : alpha * g->alpha();
    if (alpha <= 0.0005f) return;
    auto* rt = go.rectTransform();
    bool clipped = false;
    Mask* mask = go.GetComponent<Mask>();
    if (mask && !mask->enabled()) mask = nullptr;
    auto* rm = go.GetComponent<RectMask2D>();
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
    if (rt) {
      bool transformSet = false;
      for (auto& comp : go.components()) {
        auto* gr = dynamic_cast<Graphic*>(comp.get());
        if (!gr || !gr->enabled() || gr->destroyRequested()) continue;
        if (mask && !mask->showMaskGraphic) continue;
        if (!transformSet) {
          ctx.SetTransform(rt);
          transformSet = true;
        }
        // The mask graphic itself is clipped by the masks above, not by its own.
        if (clipped) {
          clips.pop_back();
          ApplyClip();
        }
        ctx.alpha = alpha;
        gr->Draw(ctx);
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
    }
    if (clipped) ApplyClip();
    for (auto& child : go.transform()->children()) Node(*child, alpha, false);
    if (clipped) {
      clips.pop_back();
      ApplyClip();
    }
  }
};

}  // namespace

void UIRenderer::DrawCanvas(Renderer& r, const Canvas& canvas) {
  Walker w{r, {}, &canvas, {}};
  w.ctx.renderer = &r;
  w.ctx.canvas = &canvas;
  w.ctx.scaleX = static_cast<float>(r.width()) / std::max(1, Screen::width());
  w.ctx.scaleY = static_cast<float>(r.height()) / std::max(1, Screen::height());
  Transform* parent = canvas.transform()->parent();
  float alpha = parent ? CanvasGroup::EffectiveAlpha(parent->gameObject()) : 1.0f;
  w.Node(*canvas.gameObject(), alpha, true);
  r.SetClip(nullptr);
}

void UIRenderer::DrawAll(Renderer& r, Color clear, bool updateCanvases) {
  if (updateCanvases) Canvas::ForceUpdateCanvases();
  r.Begin(clear);
  for (Canvas* c : Canvas::SortedCanvases()) DrawCanvas(r, *c);
  r.End();
}

}  // namespace engine
