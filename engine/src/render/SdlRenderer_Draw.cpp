// The SDL2 renderer's drawing calls: triangles, fills and textured rectangles, each handed to our
// blitter where it can lay it and to SDL otherwise.

#include "SdlRenderer.h"

namespace engine::render_detail {

namespace {

// A software renderer stretches with a truncated position and size: the logical value that lands
// on output pixel `o` (or spans `o` pixels).
float LandsOn(int o, float scale) {
  return (static_cast<float>(o) + (o < 0 ? -0.5f : 0.5f)) / scale;
}

}  // namespace

void SdlRenderer::DrawTriangles(const Texture2D* texture, const std::vector<RenderVertex>& vs,
                                const std::vector<int32_t>& idx) {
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
  SDL_RenderGeometry(r_, tex, verts_.data(), static_cast<int>(verts_.size()), idx.data(), static_cast<int>(idx.size()));
}

void SdlRenderer::FillRect(const Rect& rc, Color c) {
  if (Recording()) {
    Record(Cmd::Kind::Fill, nullptr, rc, {}, c);
    return;
  }
  SDL_FRect fr = Snapped(rc.x, rc.y, rc.width, rc.height);
  bool opaque = Byte(c.a) == 255;
  // A fill on whole pixels waits with our pictures, on the output pixels SDL's software renderer
  // fills (each number scaled and cut, at least one pixel) within the same clip: opaque, or
  // see-through (a guide's dim) blended as SDL blends a fill onto ARGB pixels. On a scaled window
  // too, where SDL's own blend of a dim cost more than the rest of a redrawn area.
  if (fr.w >= 1 && fr.h >= 1)
    if (SDL_Surface* frame = DirectSurface(); frame && !Viewported() && ClipOnWholePixels()) {
      const SDL_Rect r{static_cast<int>(fr.x * scaleX_), static_cast<int>(fr.y * scaleY_),
                       std::max(static_cast<int>(fr.w * scaleX_), 1), std::max(static_cast<int>(fr.h * scaleY_), 1)};
      if (opaque)
        return QueueFill(frame, Intersect(r, FrameArea(frame)),
                         SDL_MapRGBA(frame->format, Byte(c.r), Byte(c.g), Byte(c.b), 255));
      // A window's own surface has no alpha (RGB888): SDL blends its colours alone, the same sums.
      if (frame->format->format == SDL_PIXELFORMAT_ARGB8888 || frame->format->format == SDL_PIXELFORMAT_RGB888) {
        const uint32_t a = Byte(c.a);
        if (a == 0) return;
        auto mul = [a](uint32_t v) { return v * a / 255; };
        return QueueFill(frame, Intersect(r, FrameArea(frame)),
                         a << 24 | mul(Byte(c.r)) << 16 | mul(Byte(c.g)) << 8 | mul(Byte(c.b)), true);
      }
    }
  Flush();
  if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  SDL_RenderFillRectF(r_, &fr);
  if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::DrawTexturedRect(const Texture2D* texture, const Rect& rc, const Rect& uv, Color c) {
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

SDL_Texture* SdlRenderer::Upload(const Texture2D& t) {
  Tex* slot = Slot(t);
  return slot ? Sdl(*slot) : nullptr;
}

}  // namespace engine::render_detail
