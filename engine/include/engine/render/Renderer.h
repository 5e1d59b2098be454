#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// One vertex in output pixels (origin top-left, y down), with its colour and texture coordinates.
struct RenderVertex {
  float x = 0, y = 0;
  Color color;
  float u = 0, v = 0;
};

// What the UI draws through: textured, coloured triangles with a clip rectangle.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  virtual void Begin(Color clear) = 0;
  // True when what was drawn stays until drawn over, so a frame may redraw a part of it.
  virtual bool keepsPicture() const { return false; }
  // Starts a frame that redraws `area` (output pixels) alone: it is cleared to `clear`; the
  // caller clips every draw to it.
  virtual void BeginArea(const Rect& area, Color clear) {
    (void)area;
    Begin(clear);
  }
  // `texture` may be null for plain colour.
  virtual void DrawTriangles(const Texture2D* texture, const std::vector<RenderVertex>& vertices,
                             const std::vector<int32_t>& indices) = 0;
  // An axis-aligned rectangle of one colour in output pixels. When it is opaque nothing shows
  // through it, so a back end may fill it without blending.
  virtual void FillRect(const Rect& r, Color c) {
    std::vector<RenderVertex> v(4);
    v[0] = {r.xMin(), r.yMin(), c, 0, 0};
    v[1] = {r.xMax(), r.yMin(), c, 0, 0};
    v[2] = {r.xMax(), r.yMax(), c, 0, 0};
    v[3] = {r.xMin(), r.yMax(), c, 0, 0};
    DrawTriangles(nullptr, v, {0, 1, 2, 0, 2, 3});
  }
  // A texture rectangle (`uv` normalized, v up) drawn upright into an axis-aligned output
  // rectangle, tinted by `c`: a back end may blit it instead of rasterising two triangles.
  virtual void DrawTexturedRect(const Texture2D* texture, const Rect& r, const Rect& uv, Color c) {
    std::vector<RenderVertex> v(4);
    v[0] = {r.xMin(), r.yMax(), c, uv.xMin(), 1 - uv.yMin()};
    v[1] = {r.xMax(), r.yMax(), c, uv.xMax(), 1 - uv.yMin()};
    v[2] = {r.xMax(), r.yMin(), c, uv.xMax(), 1 - uv.yMax()};
    v[3] = {r.xMin(), r.yMin(), c, uv.xMin(), 1 - uv.yMax()};
    DrawTriangles(texture, v, {0, 1, 2, 0, 2, 3});
  }
  // Hole masking (SDL has no stencil buffer, so a back end composes it). Draws between
  // BeginStencilMark and EndStencilMark put no colour on the frame: they mark their pixels, by
  // alpha. Draws between BeginStencilSkip and EndStencilSkip show only where nothing is marked.
  // ClearStencil forgets every mark. A back end without it answers false and the UI then skips
  // marks and draws skipping graphics plainly.
  virtual bool supportsStencil() const { return false; }
  virtual void BeginStencilMark() {}
  virtual void EndStencilMark() {}
  virtual void BeginStencilSkip() {}
  virtual void EndStencilSkip() {}
  virtual void ClearStencil() {}
  // Clip rectangle in output pixels (x, y from top-left); an empty optional clears it.
  virtual void SetClip(const Rect* clip) = 0;
  // Ends drawing; the frame can be read or saved until Present shows it (windowed).
  virtual void End() = 0;
  virtual void Present() {}
  virtual bool SavePng(const std::string& path) = 0;
  // RGBA of one pixel of the last frame, origin top-left.
  virtual Color ReadPixel(int32_t x, int32_t y) = 0;
  // Windowed: turns pending window events into queued input. Offscreen: nothing.
  virtual void PumpEvents() {}
  virtual bool windowed() const { return false; }
  // True once after the shown picture was lost or resized (a window exposed again), so it must
  // be drawn even if nothing changed.
  virtual bool TakePictureLost() { return false; }

  // Offscreen software surface: works with no display at all. `ownBlits` false leaves every
  // picture to SDL's blitter, as before the renderer blitted them itself (to compare the two).
  static std::unique_ptr<Renderer> CreateOffscreen(int32_t w, int32_t h, bool ownBlits = true);
  // A resizable window of `windowW` x `windowH` showing a logical `logicalW` x `logicalH` frame.
  // Null when no display can be opened.
  static std::unique_ptr<Renderer> CreateWindow(const std::string& title, int32_t windowW, int32_t windowH,
                                                int32_t logicalW, int32_t logicalH);
};

}  // namespace engine
