#pragma once
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

class Canvas;

// State while one canvas is drawn: maps a rectangle's local space to output pixels.
struct UIDrawContext {
  Renderer* renderer = nullptr;
  const Canvas* canvas = nullptr;
  float alpha = 1;
  float scaleX = 1, scaleY = 1;  // screen pixels to output pixels
  Vector2 o, ex, ey;             // local -> output affine of the current rectangle

  void SetTransform(const Transform* t);
  Vector2 Map(float x, float y) const { return {o.x + ex.x * x + ey.x * y, o.y + ex.y * x + ey.y * y}; }
  // Output-pixel bounds of a local rectangle.
  Rect Bounds(Rect local) const;
  // `uv` is normalized with v up (0 at the bottom of the texture).
  void Quad(const Texture2D* tex, Rect local, Rect uv, Color c);
  // A convex polygon as a fan from its first point.
  void Polygon(const Texture2D* tex, const std::vector<Vector2>& local, const std::vector<Vector2>& uv, Color c);
  void Polygon(const Texture2D* tex, const Vector2* local, const Vector2* uv, size_t count, Color c);

 private:
  // Reused from quad to quad and frame to frame, so drawing allocates nothing once warm.
  std::vector<RenderVertex> verts_;
  std::vector<int32_t> idx_;
};

class UIRenderer {
 public:
  // Lays out and draws every canvas of the loaded scenes, in sorting order then hierarchy order.
  static void DrawAll(Renderer& r, Color clear, bool updateCanvases = true);
  // Draws one canvas tree (and the override-sorting canvases inside it, after it).
  static void DrawCanvas(Renderer& r, const Canvas& canvas);
  // Draws only when the frame would differ from the one drawn last through here (any graphic,
  // transform, text, colour, texture or clip change), or when the renderer lost its picture.
  // Returns whether it drew. With nothing written since the last frame it returns at once;
  // otherwise it walks the trees without touching a pixel to find what changed. A renderer that
  // keeps its picture gets only the areas that changed redrawn.
  static bool DrawIfChanged(Renderer& r, Color clear);
  // Walks over the drawn trees so far. DrawIfChanged walks only when something was written that
  // a frame shows (a watched field, transform, group, mask, picture, font, the tree or the screen).
  static uint64_t walks();
  // Frames actually drawn (by DrawAll or DrawIfChanged, whole or in part).
  static uint64_t framesDrawn();
  // Output pixels the last drawn frame redrew (the whole screen, or the changed areas).
  static double lastDrawnArea();
};

}  // namespace engine
